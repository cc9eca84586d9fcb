#!/usr/bin/env python3
"""Writes an old and a new version folder of the inputs that once made the
diff maker's search grow faster than its input:

- random: the new version adds one file of seeded random bytes (almost no
  match anywhere, and every position of it is searched);
- zeros: one file of zeros, changed in the new version 11 bytes before its
  end (one bucket of the index holds every sample, and every candidate of it
  matches far).

    gen_worst.py OUT_DIR --kind random --mib 16 [--seed 1]

writes OUT_DIR/old/ and OUT_DIR/new/.
"""

import argparse
import os
import random

MiB = 1 << 20


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--kind", choices=("random", "zeros"), required=True)
    parser.add_argument("--mib", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    size = args.mib * MiB
    old = os.path.join(args.out, "old")
    new = os.path.join(args.out, "new")
    if args.kind == "random":
        note = b"version 1\n"
        write(os.path.join(old, "note.txt"), note)
        write(os.path.join(new, "note.txt"), note)
        write(os.path.join(new, "added.bin"), random.Random(args.seed).randbytes(size))
    else:
        zeros = bytearray(size)
        write(os.path.join(old, "zeros.bin"), zeros)
        zeros[size - 11] = 1
        write(os.path.join(new, "zeros.bin"), zeros)


if __name__ == "__main__":
    main()
