#!/usr/bin/env python3
"""Writes an old and a new version of a relocation-like table: the periodic
data that makes a block search look at every candidate of a bucket.

Each 24-byte record is (offset, info, addend), little-endian 64-bit, as in an
x86-64 relocation section. Offsets mostly step by 8 and sometimes jump;
addends point into a few regions. Between the versions code moved: every
offset and addend shifts (by a different amount in each third of the table),
and a few records are added or dropped.

    gen_reloc.py OUT_DIR --mib 8 [--seed 1]

writes OUT_DIR/old/reloc.bin and OUT_DIR/new/reloc.bin.
"""

import argparse
import os
import random
import struct

RECORD = struct.Struct("<QQq")
RELATIVE = 8  # the info word of a relative relocation


def records(count, rng):
    offset = 0x3D0000
    for _ in range(count):
        offset += 8 if rng.random() < 0.97 else 8 * rng.randrange(2, 64)
        region = rng.choice((0x10000, 0x200000, 0x3A0000))
        yield offset, RELATIVE, region + 16 * rng.randrange(0, 40000)


def shifted(table, rng):
    thirds = len(table) // 3
    for index, (offset, info, addend) in enumerate(table):
        part = min(index // max(thirds, 1), 2)
        if rng.random() < 0.002:
            continue  # dropped
        shift = (0x1040, 0x2C80, 0x51D0)[part]
        yield offset + shift, info, addend + shift
        if rng.random() < 0.002:
            yield offset + shift + 4, info, addend + 0x777  # added


def write(path, table):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"".join(RECORD.pack(*record) for record in table))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--mib", type=float, required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    old = list(records(int(args.mib * (1 << 20)) // RECORD.size, rng))
    write(os.path.join(args.out, "old", "reloc.bin"), old)
    write(os.path.join(args.out, "new", "reloc.bin"), shifted(old, rng))


if __name__ == "__main__":
    main()
