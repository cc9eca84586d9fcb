"""The manual page and the bash completion made from a help text."""

import os
import shutil
import subprocess
import tempfile
import unittest

import help_pages

HELP = (
    "Usage: Tool [-d file] [-o path]\n"
    "            [--sfx | --plain]\n"
    "\n"
    "Does one thing well.\n"
    ".dotted line\n"
    "'quoted line\n"
    "\n"
    "Switches:\n"
    " -d, --diff file\tthe diff file to write\n"
    "\tits extension is made .zv\n"
    " -o path\tthe old folder\n"
    " -r, --regpath path\tthe value HKCU\\Key\\Value\n"
    " -c size\tin megabytes\n"
    " --pl[ain]\ta plain diff\n"
    " -y, --yes\tno question\n"
    "\n"
    "Exit status: 0 done, 64 bad command line.\n"
    "\n"
    "Examples:\n"
    "  Tool -o old -d upd.zv\n"
)


class SwitchLineTest(unittest.TestCase):
    def test_spellings_and_argument(self):
        cases = [
            ("-d, --diff file", ["-d", "--diff"], "file"),
            ("-o path", ["-o"], "path"),
            ("--pl[ain]", ["--plain"], ""),
            ("-y, --yes", ["-y", "--yes"], ""),
            ("-f, --folder folder", ["-f", "--folder"], "folder"),
        ]
        for left, spellings, argument in cases:
            with self.subTest(left=left):
                switch = help_pages.parse_switch(left, "")
                self.assertEqual(switch.spellings, spellings)
                self.assertEqual(switch.argument, argument)

    def test_argument_kinds(self):
        cases = [("file", "file"), ("folder", "folder"), ("path", "folder"),
                 ("size", "other"), ("", "none"), ("файл", "file")]
        for argument, kind in cases:
            with self.subTest(argument=argument):
                self.assertEqual(help_pages.argument_kind(argument), kind)


class ManualPageTest(unittest.TestCase):
    def setUp(self):
        synopsis, blocks = help_pages.parse_help(HELP)
        self.page = help_pages.render_man("Tool", "does a thing", "1.2.3", ["Other"],
                                          synopsis, blocks)

    def test_synopsis_takes_the_usage_lines_only(self):
        cases = [
            (HELP, ["Tool [-d file] [-o path]", "[--sfx | --plain]"], 6),
            ("Usage: T [-x]\n -x\tan x\n", ["T [-x]"], 1),
            ("Switches:\n -x\tan x\n", [], 1),
        ]
        for text, expected, switches in cases:
            with self.subTest(text=text.splitlines()[0]):
                synopsis, blocks = help_pages.parse_help(text)
                self.assertEqual(synopsis, expected)
                self.assertEqual(len([b for b in blocks if b.kind == "switch"]), switches)

    def test_texts_that_roff_would_misread_are_escaped(self):
        self.assertIn("HKCU\\eKey\\eValue", self.page)
        self.assertIn("\\&.dotted line", self.page)
        self.assertIn("\\&'quoted line", self.page)
        for line in self.page.splitlines()[1:]:  # after the coding comment
            if line.startswith(".") or line.startswith("'"):
                self.assertRegex(line, r"^\.(TH|SH|TP|PP|RS|RE|nf|fi)\b")

    def test_switch_descriptions_keep_their_continuation_lines(self):
        self.assertIn(".TP\n\\fB\\-d\\fR, \\fB\\-\\-diff\\fR \\fIfile\\fR\n"
                      "the diff file to write its extension is made .zv\n", self.page)

    def test_headings_become_sections_and_examples_stay_as_typed(self):
        self.assertIn(".SH SWITCHES\n", self.page)
        self.assertIn(".SH EXIT STATUS\n.PP\n0 done, 64 bad command line.", self.page)
        self.assertIn(".nf\nTool \\-o old \\-d upd.zv\n.fi", self.page)
        self.assertIn(".SH SEE ALSO\n\\fBOther\\fR(1)", self.page)

    def test_which_lines_are_headings(self):
        cases = [
            ("Exit status: 0 done, 64 bad command line.", True),
            ("Additional switches for SFX diff:", True),
            ("In the terminal the run starts at once: -a changes nothing there", False),
            ("see the README: it has more", False),
            ("2 failures: the rest", False),
        ]
        for line, heading in cases:
            with self.subTest(line=line):
                _, blocks = help_pages.parse_help(line + "\n")
                self.assertEqual(blocks[0].kind == "heading", heading)

    def test_the_programs_own_words_open_the_description(self):
        cases = [
            # text first: the description starts the page
            ("Does a thing.\n\nSwitches:\n -x\tan x\n", 0),
            # the first paragraph after a list of switches, blank lines and a
            # usage block between
            ("Switches:\n -x\tan x\n\nUsage: T [-x]\n\nDoes a thing.\n\nMore.\n", 1),
            # no text of its own
            ("Switches:\n -x\tan x\n", None),
        ]
        for text, sections_before in cases:
            with self.subTest(text=text.splitlines()[0]):
                page = help_pages.render_man("T", "s", "1", [], *help_pages.parse_help(text))
                sections = [line for line in page.splitlines() if line.startswith(".SH")]
                sections = sections[2:]  # NAME, SYNOPSIS
                if sections_before is None:
                    self.assertNotIn(".SH DESCRIPTION", sections)
                else:
                    self.assertEqual(sections.index(".SH DESCRIPTION"), sections_before)
                    self.assertEqual(sections.count(".SH DESCRIPTION"), 1)

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed")
    def test_groff_renders_it_without_warnings(self):
        run = subprocess.run(["groff", "-man", "-ww", "-Tutf8"], input=self.page,
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.stderr, "")
        self.assertIn("Tool - does a thing", run.stdout.replace("\u2010", "-"))


class RepeatedSwitchTest(unittest.TestCase):
    """A summary of the switches followed by each switch in detail."""

    TWICE = (
        "Switches:\n"
        " -h\tthis help\n"
        " -r path\tregistry path\n"
        "\n"
        "Registry switches:\n"
        " -k path\ta key\n"
        "\n"
        "Every switch in detail:\n"
        " -r, --regpath value\tthe registry value that holds the folder\n"
        " -k, --key value\tthe key\n"
    )

    def test_each_switch_is_described_once_by_its_detail(self):
        _, blocks = help_pages.parse_help(self.TWICE)
        merged = help_pages.merge_repeated_switches(blocks)
        switches = [(b.switch.spellings, b.switch.argument) for b in merged
                    if b.kind == "switch"]
        self.assertEqual(switches, [(["-h"], ""), (["-r", "--regpath"], "value"),
                                    (["-k", "--key"], "value")])
        headings = [b.text for b in merged if b.kind == "heading"]
        self.assertEqual(headings, ["Switches", "Every switch in detail"])
        page = help_pages.render_man("T", "s", "1", [], [], merged)
        self.assertEqual(page.count("\\fB\\-r\\fR"), 1, page)

    def test_the_completion_takes_the_detailed_argument(self):
        _, blocks = help_pages.parse_help(self.TWICE)
        script = help_pages.render_completion("T", help_pages.merge_repeated_switches(blocks))
        self.assertIn("--key|--regpath|-k|-r) COMPREPLY=()", script)
        self.assertNotIn("compgen -d", script)


class CompletionTest(unittest.TestCase):
    """The completion is run by bash as it would run it at a prompt."""

    def complete(self, *words):
        _, blocks = help_pages.parse_help(HELP)
        script = help_pages.render_completion("Tool", blocks)
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "subfolder"))
            open(os.path.join(folder, "somefile"), "w").close()
            driver = ('source /dev/stdin; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                      'compopt() { :; }; _zorvel_Tool; printf "%s\\n" "${COMPREPLY[@]}"')
            run = subprocess.run(["bash", "-c", driver, "_", "Tool", *words], input=script,
                                 capture_output=True, text=True, cwd=folder, check=True)
        return sorted(line for line in run.stdout.splitlines() if line)

    def test_what_each_position_offers(self):
        cases = [
            (("--p",), ["--plain"]),
            (("-",), sorted(["-d", "--diff", "-o", "-r", "--regpath", "-c", "--plain",
                             "-y", "--yes"])),
            (("-d", "s"), ["somefile", "subfolder"]),
            (("-o", "s"), ["subfolder"]),
            (("-c", ""), []),
            (("s",), ["somefile", "subfolder"]),
        ]
        for words, expected in cases:
            with self.subTest(words=" ".join(words)):
                self.assertEqual(self.complete(*words), expected)


if __name__ == "__main__":
    unittest.main()
