"""The include rules of the layers, on one include line at a time."""

import importlib
import unittest

check_layers = importlib.import_module("check-layers")


class IncludeRuleTest(unittest.TestCase):
    def test_which_includes_pass(self):
        cases = [
            # (file, include line, passes)
            ("common/Crc32.cpp", '#include "common/Crc32.h"', True),
            ("common/Crc32.cpp", '#include "platform/FileIo.h"', True),
            ("common/Crc32.cpp", '#include "diff/MkDiff.h"', False),
            ("diff/MkDiff.cpp", '#include "platform/Path.h"', True),   # through common
            ("diff/MkDiff.cpp", '#include "codec/LhaFile.h"', True),
            ("patch/MkPatch.cpp", '#include "diff/DiffFormat.h"', False),
            ("format/DiffHeader.cpp", '#include "codec/LhaFile.h"', False),
            ("image/Image.cpp", '#include "patch/MkPatch.h"', False),
            ("shell/Console.cpp", '#include "image/Image.h"', True),
            ("shell/Console.cpp", '#include "zorvelw/DiffRun.h"', False),
            ("shell/Console.cpp", '#include "shell/qt/Frame.h"', False),
            ("shell/qt/Frame.cpp", '#include "shell/Console.h"', True),
            ("zorvelw/DiffRun.cpp", '#include "diff/MkDiff.h"', True),
            ("zorvelw/DiffRun.cpp", '#include "kelpaw/PatchRun.h"', False),
            ("zorvelw/DiffRun.cpp", '#include "shell/qt/Frame.h"', False),
            ("zorvelw/qt/View.cpp", '#include "shell/qt/Frame.h"', True),
            ("zorvelw/qt/View.cpp", '#include "zorvelw/DiffRun.h"', True),
            ("zorvelw/qt/View.cpp", '#include "kelpaw/qt/View.h"', False),
            ("zorvelw/qt/app/Main.cpp", '#include "zorvelw/app/ConsoleMain.h"', True),
            ("zorvelw/qt/app/Main.cpp", '#include "../../app/ConsoleMain.h"', False),
            ("kelpaw/app/main.cpp", '#include "tests/support/TempFolder.h"', False),
            ("zorvelw/DiffRun.cpp", '#include "zorvelw/../kelpaw/PatchRun.h"', False),
            ("kelpaw/PatchRun.cpp", '#include "PatchRun.h"', True),
            ("platform/posix/File.cpp", "#include <unistd.h>", True),
            ("platform/posix/File.cpp", "#include <sys/stat.h>", True),
            ("common/Crc32.cpp", "#include <unistd.h>", False),
            ("shell/Console.cpp", "#include <sys/ioctl.h>", False),
            ("common/Crc32.cpp", "#include <immintrin.h>", True),
            ("common/Crc32.cpp", "#include <limits.h>", True),
            ("common/Crc32.cpp", "#include <vector>", True),
            ("shell/qt/Frame.cpp", "#include <QDialog>", True),
            ("shell/qt/Frame.cpp", "#include <QtWidgets/QDialog>", True),
            ("kelpaw/qt/View.cpp", "#include <QLabel>", True),
            ("shell/Console.cpp", "#include <QString>", False),
            ("kelpaw/PatchRun.cpp", "#include <QtCore>", False),
        ]
        for path, line, passes in cases:
            with self.subTest(file=path, include=line):
                problems = check_layers.problems_of(path, "// a file\n" + line + "\n")
                self.assertEqual(problems == [], passes, problems)

    def test_a_problem_names_its_line(self):
        text = '#include "common/Crc32.h"\n\n#  include "zorvelw/DiffRun.h"\n'
        problems = check_layers.problems_of("diff/MkDiff.cpp", text)
        self.assertEqual([number for number, _ in problems], [3])
        self.assertIn("diff", problems[0][1])
        self.assertIn("zorvelw/DiffRun.h", problems[0][1])


if __name__ == "__main__":
    unittest.main()
