#!/usr/bin/env python3
"""Pins the bytes the programs write: a few folder pairs are generated here
(contents, times and permission bits all fixed), the diff maker writes a plain
diff of each, the checker an image of each new folder, and the SHA-256 of
every output must equal the value recorded below.

A checksum image stores the full path of its folder, which differs from run
to run; the script checks that record against the path and hashes the rest.

  check_outputs.py BIN_DIR          compare with the recorded values
  check_outputs.py BIN_DIR --print  print the values of these binaries
"""

import hashlib
import os
import random
import subprocess
import sys
import tempfile

# 100-nanosecond steps are not kept by every file system, whole seconds are.
T_OLD = 1_100_000_000  # 2004-11-09
T_NEW = 1_600_000_000  # 2020-09-13

EXPECTED = {
    "tree.zv": "1bbeefef9858212916b2e786e76bd1aef2a75241cf187c9182c769b692ac6121",
    "tree.crc": "f56405b0c20ee750acd12d2f53e71f71572288bcbbac6bddfd7c8ae421b4893f",
    "same.zv": "3d284c189d59f242a81e373b74be409b52278481a5b9ff4a4803c31321a2f88e",
    "same.crc": "47823478ef3976ab037eae509fd60cd03dca57fecff402c7906016b5a732c072",
    "large.zv": "206e5decceebb5540e3c0594e6be24859959d6d2200c3722ad077cd5fbfac78f",
    "large-streamed.zv": "9736a8354fdd4c074901281ef90cf677f95357af388e0136121841177bc60c3f",
    "large.crc": "588ad38e434db65d0a3c25ed477b012ec1b1d5adf9f35931b625f5de1d4e3d00",
}


def noise(seed, size):
    return random.Random(seed).randbytes(size)


def text(seed, lines):
    rnd = random.Random(seed)
    words = ["alpha", "beta", "gamma", "delta", "update", "folder", "diff", "patch", "版本"]
    out = []
    for n in range(lines):
        out.append(f"{n:05d} " + " ".join(rnd.choice(words) for _ in range(rnd.randint(3, 12))))
    return ("\n".join(out) + "\n").encode()


def edit(data, seed, count):
    """A few inserts, deletions and overwrites at fixed places."""
    rnd = random.Random(seed)
    data = bytearray(data)
    for _ in range(count):
        pos = rnd.randrange(len(data))
        action = rnd.choice(["insert", "delete", "overwrite"])
        chunk = noise(rnd.randrange(1 << 30), rnd.randint(1, 300))
        if action == "insert":
            data[pos:pos] = chunk
        elif action == "delete":
            del data[pos:pos + len(chunk)]
        else:
            data[pos:pos + len(chunk)] = chunk
    return bytes(data)


# A tree is {relative path: entry}; an entry is (content bytes or None for a
# folder, mode, mtime). Folders get their times after their content exists.
def tree_pair():
    change = text(1, 120)
    binary = noise(2, 65536)
    old = {
        "keep.txt": (text(3, 10), 0o644, T_OLD),
        "change.txt": (change, 0o644, T_OLD),
        "touched.txt": (text(4, 5), 0o644, T_OLD),
        "ro.txt": (b"read me only\n", 0o644, T_OLD),
        "tool.sh": (b"#!/bin/sh\necho tool\n", 0o644, T_OLD),
        "gone.txt": (b"bye\n", 0o644, T_OLD),
        "empty.bin": (b"", 0o644, T_OLD),
        "tiny": (b"abcde", 0o644, T_OLD),
        "binary.dat": (binary, 0o644, T_OLD),
        "olddir": (None, 0o755, T_OLD),
        "olddir/a.txt": (b"a\n", 0o644, T_OLD),
        "olddir/sub": (None, 0o755, T_OLD),
        "olddir/sub/b.txt": (text(5, 3), 0o644, T_OLD),
        "shared": (None, 0o755, T_OLD),
        "shared/inside.txt": (b"inside\n", 0o644, T_OLD),
        "Case": (None, 0o755, T_OLD),
        "Case/Name.TXT": (b"case\n", 0o644, T_OLD),
    }
    new = {
        "keep.txt": old["keep.txt"],
        "change.txt": (edit(change, 6, 5), 0o644, T_NEW),
        "touched.txt": (text(4, 5), 0o644, T_NEW),
        "ro.txt": (b"read me only\n", 0o444, T_OLD),
        "tool.sh": (b"#!/bin/sh\necho tool\n", 0o755, T_OLD),
        "empty.bin": (b"xyz", 0o644, T_NEW),
        "tiny": (b"abXde", 0o644, T_NEW),
        "binary.dat": (edit(binary, 7, 8), 0o644, T_NEW),
        "added.txt": (text(8, 40), 0o644, T_NEW),
        "newdir": (None, 0o755, T_NEW),
        "newdir/x.bin": (noise(9, 20000), 0o644, T_NEW),
        "newdir/inner": (None, 0o755, T_NEW),
        "newdir/copy.txt": (change, 0o644, T_NEW),
        "shared": (None, 0o755, T_NEW),
        "shared/inside.txt": (b"inside\n", 0o644, T_OLD),
        "Case": (None, 0o755, T_OLD),
        "Case/name.txt": (b"case\n", 0o644, T_OLD),
    }
    return old, new


def same_pair():
    old, _ = tree_pair()
    return old, dict(old)


def large_pair():
    # Repeated pieces give the matcher copies from the old version and from
    # the output itself; above 1 MiB so that a critical size of 1 MB streams.
    parts = [noise(10 + n % 7, 40000) for n in range(34)]
    big = b"".join(parts)
    return (
        {"big.bin": (big, 0o644, T_OLD), "small.txt": (text(11, 30), 0o644, T_OLD)},
        {"big.bin": (edit(big, 12, 40), 0o644, T_NEW), "small.txt": (text(11, 31), 0o644, T_NEW)},
    )


def build(root, entries):
    os.mkdir(root)
    for path in sorted(entries, key=lambda p: p.count("/")):
        content, mode, _ = entries[path]
        full = os.path.join(root, path)
        if content is None:
            os.makedirs(full, exist_ok=True)
        else:
            with open(full, "wb") as f:
                f.write(content)
    # Deepest first, so that setting a time does not change its folder's.
    for path in sorted(entries, key=lambda p: -p.count("/")):
        content, mode, mtime = entries[path]
        full = os.path.join(root, path)
        os.utime(full, (mtime, mtime))
        os.chmod(full, mode)
    os.utime(root, (T_OLD, T_OLD))


def run(args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} ended with {result.returncode}:\n"
                 f"{result.stderr.decode(errors='replace')}")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def image_digest(path, folder):
    """The image's hash with its root record's name left out, after checking it."""
    with open(path, "rb") as f:
        data = f.read()
    root = folder.replace("/", "\\").encode()
    header, word, name = data[:10], data[10:12], data[12:12 + len(root)]
    if int.from_bytes(word, "big") != 0x4000 + len(root) or name != root:
        sys.exit(f"{path}: the root record does not name {folder}")
    return sha256(header + data[12 + len(root):])


def outputs(bin_dir, work):
    zorvel = os.path.join(bin_dir, "ZorvelW")
    tovin = os.path.join(bin_dir, "TovinW")
    digests = {}
    pairs = {"tree": tree_pair(), "same": same_pair(), "large": large_pair()}
    for name, (old, new) in pairs.items():
        old_dir, new_dir = os.path.join(work, name + "-old"), os.path.join(work, name + "-new")
        build(old_dir, old)
        build(new_dir, new)
        variants = [(name + ".zv", [])]
        if name == "large":
            variants.append((name + "-streamed.zv", ["-c", "1"]))
        for out_name, extra in variants:
            out = os.path.join(work, out_name)
            run([zorvel, "--console", "--plain", "-y", "-o", old_dir, "-n", new_dir, "-d", out]
                + extra)
            with open(out, "rb") as f:
                digests[out_name] = sha256(f.read())
        image = os.path.join(work, name + ".crc")
        run([tovin, "--console", "-c", "-y", "-f", new_dir, "-i", image])
        digests[name + ".crc"] = image_digest(image, new_dir)
    return digests


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="zv-golden-") as work:
        digests = outputs(sys.argv[1], os.path.realpath(work))
    if "--print" in sys.argv[2:]:
        for name, digest in digests.items():
            print(f'    "{name}": "{digest}",')
        return
    wrong = [name for name in EXPECTED if digests.get(name) != EXPECTED[name]]
    for name in wrong:
        print(f"{name}: expected {EXPECTED[name]}, got {digests.get(name)}")
    if wrong:
        sys.exit(1)
    print(f"{len(EXPECTED)} outputs as recorded")


if __name__ == "__main__":
    main()
