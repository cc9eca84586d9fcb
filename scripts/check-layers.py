#!/usr/bin/env python3
"""Checks that the product's sources include only what their layer may use.

    check-layers.py [SOURCE_ROOT]

Every folder of the product is a layer (CONTRIBUTING.md has the diagram). A
file may include headers of its own layer and of the layers below it, as the
table ALLOWED says (each entry names the layers directly below; what those may
use, a layer may use too). Beyond the table:
- operating-system headers (<unistd.h>, <sys/...>, <windows.h>, ...) only in
  platform/;
- Qt headers only in shell/qt/ and in the programs' qt/ folders;
- an include by a path that leaves the layers ("../x.h", "tests/...") nowhere.
Tests, benchmarks and fuzz targets may include anything and are not read.

Prints one line per offending include and exits with 1 when there is one.
"""

import os
import re
import sys

PROGRAMS = ("zorvelw", "kelpaw", "tovinw")

ALLOWED = {
    "platform": [],
    "common": ["platform"],
    "codec": ["common"],
    "format": ["common"],
    "diff": ["format", "codec", "common"],
    "patch": ["format", "codec", "common"],
    "image": ["format", "common"],
    "shell": ["diff", "patch", "image"],
    "shell/qt": ["shell"],
    **{program: ["shell"] for program in PROGRAMS},
    **{program + "/qt": [program, "shell/qt"] for program in PROGRAMS},
}

QT_LAYERS = {"shell/qt", *(program + "/qt" for program in PROGRAMS)}

# Headers of the C and C++ standard libraries and the compiler's intrinsics;
# any other <name.h> belongs to the operating system or a third party.
C_STANDARD_HEADERS = {
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h",
    "iso646.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h",
    "stdarg.h", "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h",
    "stdnoreturn.h", "string.h", "tgmath.h", "threads.h", "time.h", "uchar.h", "wchar.h",
    "wctype.h",
}
INTRINSICS_HEADER = re.compile(r"^[a-z0-9]*intrin\.h$")
QT_HEADER = re.compile(r"^Q(t\w*/)?[A-Z]\w*$|^Qt\w*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def closure(layer):
    """The layers a file of `layer` may include: itself and everything below."""
    seen, todo = set(), [layer]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.add(current)
            todo.extend(ALLOWED[current])
    return seen


def layer_of(path):
    """The layer a path inside the tree belongs to (the longest folder that
    names one), or None."""
    parts = path.split("/")
    for length in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in ALLOWED:
            return candidate
    return None


def is_os_header(name):
    return name.endswith(".h") and name not in C_STANDARD_HEADERS and \
        not INTRINSICS_HEADER.match(name)


def problems_of(path, text):
    """Each offending include of one source file as (line number, message)."""
    layer = layer_of(path)
    allowed = closure(layer)
    folder = os.path.dirname(path)
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        bracket, name = match.groups()
        if bracket == "<":
            if QT_HEADER.match(name) and layer not in QT_LAYERS:
                found.append((number, f"Qt header <{name}> outside shell/qt and the qt views"))
            elif is_os_header(name) and layer != "platform":
                found.append((number, f"operating-system header <{name}> outside platform/"))
            continue
        if "/" not in name:
            continue  # a header beside the file, in its own folder
        target = layer_of(name)
        if target is None or ".." in name.split("/"):
            found.append((number, f'"{name}" is not in a layer'))
        elif target not in allowed:
            found.append((number, f'layer {layer} may not include "{name}" (layer {target})'))
    return found


def source_files(root):
    for top in sorted({layer.split("/")[0] for layer in ALLOWED}):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    count = 0
    for path, full in source_files(root):
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, message in problems_of(path, f.read()):
                print(f"{path}:{number}: {message}")
                count += 1
    if count:
        print(f"{count} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
