#!/usr/bin/env python3
"""Diff size, make and apply time and peak memory of ZorvelW/KelpaW against
HDiffPatch, xdelta3, zstd --patch-from, bsdiff and rsync batches, on real
releases, a generated scaling series and generated relocation-like tables.

Every round trip is checked: the patched folder (or the restored tar) must
equal the new version, otherwise the row says FAILED instead of numbers.
Times and memory are medians of several runs; each ratio is against ZorvelW
(making) or KelpaW (applying) measured in the same run.
"""

import argparse
import hashlib
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tarfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MiB = 1 << 20

# name: (npm package, old version, new version)
NPM_SETS = {
    "typescript": ("typescript", "5.3.3", "5.4.5"),
    "esbuild": ("@esbuild/linux-x64", "0.19.12", "0.20.0"),
}
# name: (size of the old version in MiB, seed, runs at most)
GEN_SETS = {
    "gen-10": (10, 10, None),
    "gen-100": (100, 100, None),
    "gen-1000": (1000, 1000, 1),
}
# name: size of the table in MiB (gen_reloc.py): periodic data whose diff
# time shows how the search grows with the input.
RELOC_SETS = {
    "reloc-2": 2,
    "reloc-8": 8,
    "reloc-32": 32,
}
# name: (kind, size in MiB) of gen_worst.py: the inputs that once made the
# diff search grow faster than its input, as growth series.
WORST_SETS = {
    "random-4": ("random", 4),
    "random-16": ("random", 16),
    "random-64": ("random", 64),
    "zeros-16": ("zeros", 16),
    "zeros-64": ("zeros", 64),
    # Copies of short zero runs that all tie: the search limits its steps
    # per position there, and the bytes differ from the exhaustive search's.
    "sparse-1": ("sparse", 1),
    "sparse-4": ("sparse", 4),
    "sparse-16": ("sparse", 16),
}
ALL_SETS = list(NPM_SETS) + list(GEN_SETS) + list(RELOC_SETS) + list(WORST_SETS)
# Sets that take many minutes and run only when named.
SLOW_SETS = ("sparse-16",)
# npm packs every file with this time (1985-10-26 08:15 UTC) but stores no
# folders, so the folders get it too instead of the time they were unpacked:
# the diffs of the releases are then the same bytes on every machine.
NPM_PACKED_TIME = 499162500
# bsdiff needs about 17 times the old file in memory: larger sets skip it,
# and sets past the second size measure it once (it takes minutes there).
BSDIFF_MAX_OLD = 512 * MiB
BSDIFF_ONE_RUN_OLD = 64 * MiB
# A tool that takes longer than this on one set is stopped, and its row says so.
DEFAULT_TIMEOUT = 900


class Failure(Exception):
    pass


# --- measuring ---------------------------------------------------------------

TIMEOUT = DEFAULT_TIMEOUT


def run_measured(cmd, cwd=None):
    """Runs cmd under /usr/bin/time -v; returns (seconds, peak RSS in bytes)."""
    start = time.perf_counter()
    try:
        proc = subprocess.run(["/usr/bin/time", "-v", *cmd], cwd=cwd,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"{os.path.basename(cmd[0])} stopped after {TIMEOUT} s")
    seconds = time.perf_counter() - start
    err = proc.stderr.decode(errors="replace")
    if proc.returncode != 0:
        tail = " | ".join(line.strip() for line in err.splitlines()
                          if line.strip() and not line.startswith("\t"))[-300:]
        raise Failure(f"{os.path.basename(cmd[0])} exited {proc.returncode}: {tail}")
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    if not match:
        raise Failure("no peak memory in the output of /usr/bin/time -v")
    return seconds, int(match.group(1)) * 1024


def run_quiet(cmd, cwd=None):
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0:
        raise Failure(f"{' '.join(cmd)}: {proc.stdout.decode(errors='replace')[-300:]}")


def drop_tree(path):
    if os.path.lexists(path):
        subprocess.run(["rm", "-rf", path], check=True)


def copy_tree(src, dst):
    drop_tree(dst)
    run_quiet(["cp", "-a", src, dst])


# --- checking ----------------------------------------------------------------

def tree_listing(root):
    """{relative path: (kind, link target or None)} of everything under root."""
    listing = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                listing[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                listing[rel] = ("dir", None)
            else:
                listing[rel] = ("file", None)
    return listing


def same_file(a, b, chunk=4 * MiB):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x = fa.read(chunk)
            if x != fb.read(chunk):
                return False
            if not x:
                return True


def check_tree(result, expected):
    """Raises Failure unless the two folders hold the same names, kinds and bytes."""
    got = tree_listing(result)
    want = tree_listing(expected)
    if got != want:
        missing = sorted(set(want) - set(got))[:3]
        extra = sorted(set(got) - set(want))[:3]
        kinds = sorted(p for p in set(got) & set(want) if got[p] != want[p])[:3]
        raise Failure(f"tree differs: missing {missing} extra {extra} kind {kinds}")
    for rel, (kind, _) in want.items():
        if kind == "file" and not same_file(os.path.join(result, rel),
                                            os.path.join(expected, rel)):
            raise Failure(f"content differs: {rel}")


def check_file(result, expected):
    if not same_file(result, expected):
        raise Failure("restored tar differs from the new tar")


# --- data sets ---------------------------------------------------------------

def npm_set(cache, name):
    package, old_version, new_version = NPM_SETS[name]
    where = os.path.join(cache, "sets", name)
    stamp = os.path.join(where, "complete")
    if os.path.exists(stamp):
        pin_folder_times(where)
        return where
    drop_tree(where)
    packs = os.path.join(cache, "npm")
    os.makedirs(packs, exist_ok=True)
    for version, side in ((old_version, "old"), (new_version, "new")):
        tgz = os.path.join(packs, f"{package.lstrip('@').replace('/', '-')}-{version}.tgz")
        if not os.path.exists(tgz):
            print(f"  fetching {package}@{version}", flush=True)
            run_quiet(["npm", "pack", "--silent", f"{package}@{version}"], cwd=packs)
        target = os.path.join(where, side)
        os.makedirs(target)
        # The packed tree sits under package/; tar keeps the packed times, so
        # the folders (and the diffs made from them) are the same every time.
        run_quiet(["tar", "xzf", tgz, "-C", target, "--strip-components=1"])
    pin_folder_times(where)
    open(stamp, "w").close()
    return where


def pin_folder_times(where):
    for side in ("old", "new"):
        for folder, _, _ in os.walk(os.path.join(where, side)):
            os.utime(folder, (NPM_PACKED_TIME, NPM_PACKED_TIME), follow_symlinks=False)


def reloc_set(cache, name):
    mib = RELOC_SETS[name]
    return generated_set(cache, name, "gen_reloc.py", ["--mib", str(mib)], f"mib={mib}")


def worst_set(cache, name):
    kind, mib = WORST_SETS[name]
    return generated_set(cache, name, "gen_worst.py", ["--kind", kind, "--mib", str(mib)],
                         f"kind={kind} mib={mib}")


# Makes a set with a generator of this folder once; `label` and the
# generator's own bytes tell whether the cached one is still that set.
def generated_set(cache, name, generator, arguments, label):
    where = os.path.join(cache, "sets", name)
    stamp = os.path.join(where, "complete")
    with open(os.path.join(HERE, generator), "rb") as f:
        tag = f"{label} generator={hashlib.sha256(f.read()).hexdigest()}\n"
    if os.path.exists(stamp) and open(stamp).read() == tag:
        return where
    print(f"  generating {name}", flush=True)
    drop_tree(where)
    run_quiet([sys.executable, os.path.join(HERE, generator), where, *arguments])
    # Fixed times, so that the diffs are the same bytes every time.
    for side in ("old", "new"):
        for folder, _, files in os.walk(os.path.join(where, side)):
            for path in [folder] + [os.path.join(folder, n) for n in files]:
                os.utime(path, (NPM_PACKED_TIME, NPM_PACKED_TIME))
    with open(stamp, "w") as f:
        f.write(tag)
    return where


def gen_set(cache, name):
    mib, seed, _ = GEN_SETS[name]
    where = os.path.join(cache, "sets", name)
    stamp = os.path.join(where, "complete")
    generator = os.path.join(HERE, "gen_tree.py")
    version = subprocess.run([sys.executable, "-c",
                              f"import sys; sys.path.insert(0, {HERE!r}); "
                              "import gen_tree; print(gen_tree.VERSION)"],
                             capture_output=True, text=True, check=True).stdout.strip()
    tag = f"mib={mib} seed={seed} version={version}\n"
    if os.path.exists(stamp) and open(stamp).read() == tag:
        return where
    print(f"  generating {name}", flush=True)
    drop_tree(where)
    run_quiet([sys.executable, generator, where, "--mib", str(mib), "--seed", str(seed)])
    with open(stamp, "w") as f:
        f.write(tag)
    return where


def folder_bytes(root):
    total = 0
    for folder, _, files in os.walk(root):
        total += sum(os.lstat(os.path.join(folder, n)).st_size for n in files)
    return total


def make_tar(folder, out):
    """A tar of the folder in name order with fixed owners, the same every run."""
    if os.path.exists(out):
        return
    with tarfile.open(out + ".part", "w", format=tarfile.GNU_FORMAT) as tar:
        def walk(rel):
            path = os.path.join(folder, rel) if rel else folder
            for name in sorted(os.listdir(path)):
                child = os.path.join(rel, name) if rel else name
                info = tar.gettarinfo(os.path.join(folder, child), arcname=child)
                info.uid = info.gid = 0
                info.uname = info.gname = ""
                if info.isfile():
                    with open(os.path.join(folder, child), "rb") as f:
                        tar.addfile(info, f)
                else:
                    tar.addfile(info)
                if info.isdir():
                    walk(child)
        walk("")
    os.rename(out + ".part", out)


# --- tools -------------------------------------------------------------------
# Each tool has make(work) -> diff path and apply(work, diff) -> (result, how
# to check it); only the two tool commands are timed.

class Zorvel:
    name = "ZorvelW/KelpaW"

    def __init__(self, bins, sfx=False):
        self.bins = bins
        self.sfx = sfx
        self.max_runs = None
        if sfx:
            self.name = "ZorvelW/KelpaW self-extracting"
            self.max_runs = 1

    def make(self, s, work):
        out = os.path.join(work, "zorvel.exe" if self.sfx else "zorvel.zv")
        mode = [] if self.sfx else ["--plain"]
        cmd = [os.path.join(self.bins, "ZorvelW"), "--console", *mode, "--yes",
               "-o", s.old, "-n", s.new, "-d", out, "-x"]
        return out, run_measured(cmd)

    def apply(self, s, work, diff):
        target = os.path.join(work, "target")
        copy_tree(s.old, target)
        if self.sfx:
            # ZorvelW writes the self-extracting diff without execute permission.
            os.chmod(diff, 0o755)
        cmd = [diff] if self.sfx else [os.path.join(self.bins, "KelpaW"), "-d", diff]
        measured = run_measured([*cmd, "-t", target])
        check_tree(target, s.new)
        return measured


class HDiffPatch:
    name = "hdiffz -m-6 -SD -c-zstd-21-24 -p-8"

    def __init__(self, folder):
        self.hdiffz = os.path.join(folder, "hdiffz")
        self.hpatchz = os.path.join(folder, "hpatchz")

    def make(self, s, work):
        out = os.path.join(work, "hdiffpatch.hdiff")
        cmd = [self.hdiffz, "-m-6", "-SD", "-c-zstd-21-24", "-p-8", "-d", "-f",
               s.old, s.new, out]
        return out, run_measured(cmd)

    def apply(self, s, work, diff):
        result = os.path.join(work, "result")
        drop_tree(result)
        measured = run_measured([self.hpatchz, "-f", s.old, diff, result])
        check_tree(result, s.new)
        return measured


class Bsdiff:
    name = "bsdiff"

    def __init__(self, max_runs=None):
        self.max_runs = max_runs

    def make(self, s, work):
        out = os.path.join(work, "bsdiff.patch")
        return out, run_measured(["bsdiff", s.old_tar, s.new_tar, out])

    def apply(self, s, work, diff):
        out = os.path.join(work, "restored.tar")
        measured = run_measured(["bspatch", s.old_tar, out, diff])
        check_file(out, s.new_tar)
        return measured


class Xdelta:
    name = "xdelta3 -9"

    def make(self, s, work):
        out = os.path.join(work, "xdelta.vcdiff")
        return out, run_measured(["xdelta3", "-9", "-e", "-f", "-s", s.old_tar, s.new_tar, out])

    def apply(self, s, work, diff):
        out = os.path.join(work, "restored.tar")
        measured = run_measured(["xdelta3", "-d", "-f", "-s", s.old_tar, diff, out])
        check_file(out, s.new_tar)
        return measured


class Zstd:
    def __init__(self, window_log):
        self.window_log = window_log
        self.name = f"zstd -19 --long={window_log} --patch-from"

    def make(self, s, work):
        out = os.path.join(work, "zstd.zst")
        cmd = ["zstd", "-q", "-f", "-19", f"--long={self.window_log}",
               f"--patch-from={s.old_tar}", s.new_tar, "-o", out]
        return out, run_measured(cmd)

    def apply(self, s, work, diff):
        out = os.path.join(work, "restored.tar")
        cmd = ["zstd", "-q", "-d", "-f", f"--long={self.window_log}",
               f"--patch-from={s.old_tar}", diff, "-o", out]
        measured = run_measured(cmd)
        check_file(out, s.new_tar)
        return measured


class Rsync:
    name = "rsync batch"

    def make(self, s, work):
        out = os.path.join(work, "rsync.batch")
        # Locally rsync copies whole files unless told otherwise; released
        # files often keep their size and a fixed time, so only checksums
        # tell changed ones apart. The old folder is not changed.
        cmd = ["rsync", "-a", "--delete", "--checksum", "--no-whole-file",
               f"--only-write-batch={out}",
               s.new + "/", s.old + "/"]
        return out, run_measured(cmd)

    def apply(self, s, work, diff):
        target = os.path.join(work, "target")
        copy_tree(s.old, target)
        measured = run_measured(["rsync", "-a", "--delete", f"--read-batch={diff}",
                                 target + "/"])
        check_tree(target, s.new)
        return measured


def cp_floor(s, work):
    target = os.path.join(work, "target")
    drop_tree(target)
    measured = run_measured(["cp", "-a", s.new, target])
    check_tree(target, s.new)
    return measured


# --- one data set ------------------------------------------------------------

class DataSet:
    def __init__(self, name, where, work):
        self.name = name
        self.old = os.path.join(where, "old")
        self.new = os.path.join(where, "new")
        self.old_tar = os.path.join(work, "old.tar")
        self.new_tar = os.path.join(work, "new.tar")


def median_pair(samples):
    return (statistics.median(t for t, _ in samples), statistics.median(m for _, m in samples))


def measure_tool(tool, s, work, runs):
    """{'size', 'make': (s, bytes), 'apply': (s, bytes)} or {'error': text}."""
    try:
        makes, applies = [], []
        for _ in range(runs):
            diff, measured = tool.make(s, work)
            makes.append(measured)
            applies.append(tool.apply(s, work, diff))
            size = os.path.getsize(diff)
        return {"size": size, "make": median_pair(makes), "apply": median_pair(applies),
                "diff": diff}
    except Failure as failure:
        return {"error": str(failure)}


def window_log(*paths):
    biggest = max(os.path.getsize(p) for p in paths)
    return min(31, max(10, (biggest - 1).bit_length()))


def peers(s, hdiffpatch):
    """The peer tools for the set, and a line for each one that is left out."""
    tools, notes = [], []
    if hdiffpatch:
        tools.append(HDiffPatch(hdiffpatch))
    tools.append(Xdelta())
    tools.append(Zstd(window_log(s.old_tar, s.new_tar)))
    if not shutil.which("bsdiff"):
        notes.append("bsdiff: skipped, not installed (scripts/install-deps.sh --bench).")
    elif os.path.getsize(s.old_tar) > BSDIFF_MAX_OLD:
        notes.append(f"bsdiff: skipped, it needs about 17 times the old tar in memory "
                     f"(over {BSDIFF_MAX_OLD // MiB} MiB here).")
    elif os.path.getsize(s.old_tar) > BSDIFF_ONE_RUN_OLD:
        tools.append(Bsdiff(max_runs=1))
        notes.append(f"bsdiff: 1 run (the old tar is over {BSDIFF_ONE_RUN_OLD // MiB} MiB).")
    else:
        tools.append(Bsdiff())
    tools.append(Rsync())
    return tools, notes


def find_set(name, cache):
    if name in NPM_SETS:
        return npm_set(cache, name)
    if name in RELOC_SETS:
        return reloc_set(cache, name)
    if name in WORST_SETS:
        return worst_set(cache, name)
    return gen_set(cache, name)


def bench_set(name, cache, bins, work_root, runs, checksums, hdiffpatch):
    where = find_set(name, cache)
    cap = GEN_SETS.get(name, (0, 0, None))[2]
    if cap:
        runs = min(runs, cap)
    work = os.path.join(work_root, name)
    drop_tree(work)
    os.makedirs(work)
    s = DataSet(name, where, work)
    make_tar(s.old, s.old_tar)
    make_tar(s.new, s.new_tar)

    plain = Zorvel(bins)
    print(f"  {plain.name}", flush=True)
    rows = [(plain, measure_tool(plain, s, work, runs))]
    if "diff" in rows[0][1]:
        with open(rows[0][1]["diff"], "rb") as f:
            checksums.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}.zv")
    tools, notes = peers(s, hdiffpatch)
    for tool in [Zorvel(bins, sfx=True), *tools]:
        print(f"  {tool.name}", flush=True)
        tool_runs = min(runs, getattr(tool, "max_runs", None) or runs)
        rows.append((tool, measure_tool(tool, s, work, tool_runs)))
    floor = median_pair([cp_floor(s, work) for _ in range(runs)])
    drop_tree(work)
    header = (f"### {name}: old {folder_bytes(s.old) / MiB:.1f} MiB, "
              f"new {folder_bytes(s.new) / MiB:.1f} MiB, median of {runs} run(s) "
              f"(self-extracting: 1 run); `cp -a` of the new folder: "
              f"{floor[0]:.2f} s, {floor[1] / MiB:.1f} MiB")
    body = table(rows, floor)
    if notes:
        body += "\n" + "\n".join(notes) + "\n"
    return header + "\n\n" + body + "\n"


# --- report ------------------------------------------------------------------

def ratio(value, reference):
    return f"{value / reference:.2f}x" if reference else "-"


def table(rows, floor):
    head = ("| tool | diff size | vs Zv | make s | vs Zv | make MiB | vs Zv "
            "| apply s | vs Kp | vs cp -a | apply MiB | vs Kp |\n"
            "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n")
    ref = rows[0][1]
    lines = []
    for tool, r in rows:
        if "error" in r:
            lines.append(f"| {tool.name} | FAILED: {r['error'].replace('|', '/')} "
                         + "| " * 11 + "|")
            continue
        (mt, mm), (at, am) = r["make"], r["apply"]
        ok = "error" not in ref

        def vs(key, index=None):
            if not ok:
                return "-"
            mine = r[key] if index is None else r[key][index]
            theirs = ref[key] if index is None else ref[key][index]
            return ratio(mine, theirs)

        lines.append(f"| {tool.name} | {r['size']:,} | {vs('size')} "
                     f"| {mt:.2f} | {vs('make', 0)} | {mm / MiB:.1f} | {vs('make', 1)} "
                     f"| {at:.2f} | {vs('apply', 0)} | {ratio(at, floor[0])} "
                     f"| {am / MiB:.1f} | {vs('apply', 1)} |")
    return head + "\n".join(lines) + "\n"


def machine(hdiffpatch):
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / (1 << 30)
    commands = [["xdelta3", "-V"], ["zstd", "-V"], ["rsync", "--version"]]
    if hdiffpatch:
        commands.insert(0, [os.path.join(hdiffpatch, "hdiffz"), "-v"])
    versions = []
    for cmd in commands:
        proc = subprocess.run(cmd, capture_output=True, text=True)
        first = (proc.stdout or proc.stderr).strip().splitlines()
        versions.append(first[0] if first else cmd[0])
    bsdiff = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "bsdiff"],
                            capture_output=True, text=True).stdout.strip()
    if bsdiff:
        versions.append(f"bsdiff {bsdiff} (Debian)")
    return (f"Machine: {os.cpu_count()} CPUs (nproc), {memory:.1f} GiB memory, {model}, "
            f"{platform.system()} {platform.release()}.\n"
            f"Peers: {'; '.join(versions)}.\n")


def hdiffpatch_folder(folder):
    """The folder when it holds hdiffz and hpatchz, else None and why."""
    if not folder:
        return None, ("HDiffPatch: skipped, no folder given (--hdiffpatch or "
                      "HDIFFPATCH_DIR, the folder of hdiffz and hpatchz).")
    folder = os.path.abspath(folder)
    for tool in ("hdiffz", "hpatchz"):
        if not os.access(os.path.join(folder, tool), os.X_OK):
            return None, f"HDiffPatch: skipped, no {tool} in {folder}."
    return folder, None


def sfx_module_line(bins):
    module = os.path.join(bins, "KelpaW.sfx")
    if not os.path.exists(module):
        return "Self-extracting module: not built.\n"
    size = os.path.getsize(module)
    return (f"Self-extracting module `KelpaW.sfx` (in front of every self-extracting diff): "
            f"{size:,} bytes, {size / 1024:.1f} KiB.\n")


def main():
    global TIMEOUT
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", required=True, help="folder with ZorvelW and KelpaW")
    parser.add_argument("--cache", default=os.path.expanduser("~/.cache/zorvel-bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sets", default=",".join(n for n in ALL_SETS if n not in SLOW_SETS),
                        help=f"comma-separated, from {','.join(ALL_SETS)}")
    parser.add_argument("--out", required=True, help="markdown results file")
    parser.add_argument("--checksums", help="file that receives the sha256 of each plain diff")
    parser.add_argument("--hdiffpatch", default=os.environ.get("HDIFFPATCH_DIR"),
                        help="folder of hdiffz and hpatchz (default: $HDIFFPATCH_DIR); "
                             "without it HDiffPatch is skipped")
    parser.add_argument("--timeout", type=int, default=DEFAULT_TIMEOUT,
                        help="seconds one command may take before its row says it was stopped")
    args = parser.parse_args()
    TIMEOUT = args.timeout

    names = [n for n in args.sets.split(",") if n]
    unknown = [n for n in names if n not in ALL_SETS]
    if unknown:
        parser.error(f"unknown data sets: {unknown}")
    bins = os.path.abspath(args.bin)
    work_root = os.path.join(args.cache, "work")
    os.makedirs(work_root, exist_ok=True)
    hdiffpatch, skipped = hdiffpatch_folder(args.hdiffpatch)
    if skipped:
        print(skipped, flush=True)

    report = ["## Real-data benchmark\n", machine(hdiffpatch),
              f"Command: `{' '.join(sys.argv)}`. Times are wall clock; memory is the peak "
              "resident set from `/usr/bin/time -v` (for rsync the largest of its "
              "processes). xdelta3, zstd and bsdiff work on tar files of the folders (tar "
              "time not counted); ZorvelW/KelpaW, HDiffPatch and rsync work on the folders. "
              f"A command still running after {TIMEOUT} s is stopped.\n",
              sfx_module_line(bins)]
    if skipped:
        report.append(skipped + "\n")
    checksums = []
    for name in names:
        print(f"== {name}", flush=True)
        section = bench_set(name, args.cache, bins, work_root, args.runs, checksums, hdiffpatch)
        print(section, flush=True)
        report.append(section)
    with open(args.out, "w") as f:
        f.write("\n".join(report))
    if args.checksums:
        with open(args.checksums, "w") as f:
            f.write("\n".join(checksums) + "\n")
    print(f"Results written to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
