#!/usr/bin/env python3
"""Writes an old and a new version folder of the inputs that once made the
diff maker's search grow faster than its input:

- random: the new version adds one file of seeded random bytes (almost no
  match anywhere, and every position of it is searched);
- zeros: one file of zeros, changed in the new version 11 bytes before its
  end (one bucket of the index holds every sample, and every candidate of it
  matches far);
- sparse: one file of sparse tables, zero runs of 48 to 144 bytes between
  records of 8 random bytes, with other runs and values in the new version
  (every candidate inside a zero run of the old version ties with the best).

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


def sparse_tables(size, seed):
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += bytes(rng.choice((48, 64, 80, 112, 144))) + rng.randbytes(8)
    return bytes(out[:size])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--kind", choices=("random", "zeros", "sparse"), required=True)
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
    elif args.kind == "sparse":
        write(os.path.join(old, "tables.bin"), sparse_tables(size, args.seed))
        write(os.path.join(new, "tables.bin"), sparse_tables(size, args.seed + 1))
    else:
        zeros = bytearray(size)
        write(os.path.join(old, "zeros.bin"), zeros)
        zeros[size - 11] = 1
        write(os.path.join(new, "zeros.bin"), zeros)


if __name__ == "__main__":
    main()
