#!/usr/bin/env python3
"""Writes a seeded pair of version folders (old/ and new/) of mixed files.

The same seed and size give the same bytes, names and times on every run, so
that diff files made from a generated pair can be compared between builds.

The old folder holds source-like text, compressible binary records, packed
(incompressible) data and a few large files in nested folders. The new folder
is the old one with the changes of a typical release: most files unchanged,
some edited in a few places, some with a block moved, a few deleted, a few
added, one folder removed and one added.
"""

import argparse
import os
import random
import shutil
import sys

VERSION = 2  # bump when the output of a given seed changes
MiB = 1 << 20
FIXED_TIME = 1_600_000_000  # every file and folder gets this time plus its index

WORDS = ("int", "return", "const", "value", "buffer", "size", "offset", "index", "table",
         "string", "file", "folder", "count", "data", "result", "error", "state", "node",
         "next", "first", "last", "length", "block", "source", "target", "static", "void",
         "if", "else", "for", "while", "struct", "class", "public", "private", "uint32_t",
         "std::vector", "std::string", "nullptr", "true", "false", "auto", "case", "break")


def line_pool(rng, count):
    lines = []
    for _ in range(count):
        depth = "    " * rng.randrange(4)
        body = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(2, 12)))
        tail = rng.choice((";", " {", "", ");", " = 0;", "}"))
        lines.append(f"{depth}{body}{tail}\n".encode())
    return lines


class Maker:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.lines = line_pool(self.rng, 20000)
        # Records of a binary format: a few hundred templates with small
        # variations, as in object files or databases.
        self.records = [self.rng.randbytes(self.rng.randrange(16, 200)) for _ in range(400)]

    def text(self, size):
        out = bytearray()
        while len(out) < size:
            out += b"".join(self.rng.choices(self.lines, k=512))
        return bytes(out[:size])

    def binary(self, size):
        out = bytearray()
        while len(out) < size:
            chunk = bytearray(b"".join(self.rng.choices(self.records, k=256)))
            for _ in range(len(chunk) // 64):
                chunk[self.rng.randrange(len(chunk))] = self.rng.randrange(256)
            out += chunk
        return bytes(out[:size])

    def packed(self, size):
        return self.rng.randbytes(size)

    def content(self, kind, size):
        return getattr(self, kind)(size)

    def edit(self, kind, data):
        """A few local edits (replace, insert, delete), sometimes a moved block."""
        data = bytearray(data)
        for _ in range(self.rng.randrange(1, 9)):
            pos = self.rng.randrange(len(data) + 1)
            span = self.rng.randrange(1, 4096)
            action = self.rng.randrange(3)
            if action == 0:
                data[pos:pos + span] = self.content(kind, span)
            elif action == 1:
                data[pos:pos] = self.content(kind, span)
            else:
                del data[pos:pos + span]
        if len(data) > 64 * 1024 and self.rng.random() < 0.3:
            start = self.rng.randrange(len(data) // 2)
            block = data[start:start + self.rng.randrange(4096, len(data) // 4)]
            del data[start:start + len(block)]
            dest = self.rng.randrange(len(data) + 1)
            data[dest:dest] = block
        return bytes(data)


def plan(maker, total):
    """The old version's files: (relative path, kind, size), about `total` bytes."""
    rng = maker.rng
    folders = [""]
    for i in range(max(4, total // (4 * MiB))):
        parent = rng.choice(folders)
        if parent.count("/") < 5:
            folders.append(f"{parent}dir{i:04d}/")
    files = []
    used = 0
    large_budget = total // 3  # a third of the bytes in a few large files
    while used < large_budget:
        size = min(rng.randrange(8 * MiB, 64 * MiB), max(MiB, large_budget - used) + MiB)
        files.append((f"{rng.choice(folders)}large{len(files):05d}.bin",
                      rng.choice(("binary", "packed", "text")), size))
        used += size
    while used < total:
        kind = rng.choices(("text", "binary", "packed"), weights=(6, 3, 1))[0]
        size = min(int(rng.lognormvariate(9.5, 1.6)), 4 * MiB)
        ext = {"text": ".cpp", "binary": ".dat", "packed": ".gz"}[kind]
        files.append((f"{rng.choice(folders)}f{len(files):06d}{ext}", kind, size))
        used += size
    return folders, files


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def stamp_times(root):
    """Fixed times on every entry, deepest first so folders keep theirs."""
    entries = []
    for folder, dirs, files in os.walk(root):
        entries += [os.path.join(folder, n) for n in sorted(dirs) + sorted(files)]
    entries.sort(key=lambda p: (-p.count(os.sep), p))
    for index, entry in enumerate(entries):
        t = FIXED_TIME + index
        os.utime(entry, (t, t))
    os.utime(root, (FIXED_TIME, FIXED_TIME))


def generate(out, total, seed):
    maker = Maker(seed)
    rng = maker.rng
    folders, files = plan(maker, total)
    old_root = os.path.join(out, "old")
    new_root = os.path.join(out, "new")
    dropped_folder = rng.choice(folders[1:])
    for rel, kind, size in files:
        data = maker.content(kind, size)
        write(os.path.join(old_root, rel), data)
        roll = rng.random()
        if rel.startswith(dropped_folder) or roll < 0.04:
            continue  # deleted in the new version
        if roll < 0.24:
            data = maker.edit(kind, data)
        write(os.path.join(new_root, rel), data)
    for i in range(max(3, len(files) // 25)):
        kind = rng.choice(("text", "binary", "packed"))
        size = min(int(rng.lognormvariate(9.5, 1.6)), 4 * MiB)
        write(os.path.join(new_root, rng.choice(folders), f"added{i:05d}.{kind}"),
              maker.content(kind, size))
    write(os.path.join(new_root, "newdir", "sub", "readme.txt"), maker.text(5000))
    for root in (old_root, new_root):
        os.makedirs(root, exist_ok=True)
        stamp_times(root)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out", help="folder that receives old/ and new/ (replaced)")
    parser.add_argument("--mib", type=int, required=True, help="size of the old version")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    generate(args.out, args.mib * MiB, args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
