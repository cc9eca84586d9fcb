#!/usr/bin/env python3
"""Turns a program's own help text into its manual page or its bash completion.

    help_pages.py man --name ZorvelW --summary TEXT --version 4.2.0 \\
                 [--see-also KelpaW,TovinW] --output ZorvelW.1 -- PROGRAM --help
    help_pages.py bash-completion --name ZorvelW --output ZorvelW -- PROGRAM --help

The build runs the built program for its help, so the page and the completion
say what the program says and cannot drift from it. The help is read as plain
text with a few habits of its own:

- "Usage: ..." starts the synopsis (indented lines after it that are no
  switches continue it);
- a line at the left margin that ends in ":" (or holds "Heading: text") starts
  a section;
- an indented line starting with "-" is a switch: its spellings ("-d, --diff"),
  an argument name, then a tab or two spaces and what it does; indented lines
  right after it continue the description;
- other indented lines are shown as they stand (examples);
- a blank line ends a paragraph.
"""

import argparse
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

SWITCH_LINE = re.compile(r"^\s+(-\S.*?)(?:\t+|\s{2,})(\S.*)$")
BARE_SWITCH_LINE = re.compile(r"^\s+(-\S+(?:, -\S+)*(?: \w+)?)\s*$")
HEADING_LINE = re.compile(r"^([^\W\d_a-zа-я][^:]{0,40}):(?:\s+(.*))?$")
# A heading followed by text on its line ("Exit status: 0 when ...") is a short
# name; a longer sentence that happens to hold a colon is text.
HEADING_WORDS_WITH_TEXT = 3
HEADING_WORDS_ALONE = 6
USAGE_LINE = re.compile(r"^(?:Usage|usage|Использование):\s*(.*)$")

# Argument names that stand for a folder or a file, for the completion.
FOLDER_ARGUMENTS = {"folder", "path", "dir", "directory", "папка", "путь"}
FILE_ARGUMENTS = {"file", "файл"}


@dataclass
class Switch:
    spellings: list
    argument: str
    description: str


@dataclass
class Block:
    kind: str  # "heading", "text", "switch", "literal"
    text: str = ""
    switch: Switch = None
    lines: list = field(default_factory=list)


def parse_switch(left, description):
    """'-d, --diff file' -> Switch(['-d', '--diff'], 'file', description)."""
    spellings, argument = [], ""
    for alternative in left.split(", "):
        words = alternative.split()
        if not words or not words[0].startswith("-"):
            continue
        # "--pl[ain]": the optional tail is part of the full spelling
        spellings.append(words[0].replace("[", "").replace("]", ""))
        if len(words) > 1:
            argument = " ".join(words[1:])
    return Switch(spellings, argument, description)


def is_heading(label, text_after):
    limit = HEADING_WORDS_WITH_TEXT if text_after else HEADING_WORDS_ALONE
    return len(label.split()) <= limit


def parse_help(text):
    """The help text as a synopsis and a list of blocks."""
    synopsis, blocks = [], []
    lines = text.splitlines()
    in_usage = False
    for line in lines:
        usage = USAGE_LINE.match(line)
        if usage:
            synopsis.append(usage.group(1).strip())
            in_usage = True
            continue
        if in_usage and line[:1].isspace() and line.strip() and line.split()[0][0] != "-":
            synopsis.append(line.strip())
            continue
        in_usage = False
        if not line.strip():
            if blocks and blocks[-1].kind != "break":
                blocks.append(Block("break"))
            continue
        switch = SWITCH_LINE.match(line) or BARE_SWITCH_LINE.match(line)
        if switch:
            description = switch.group(2) if switch.lastindex == 2 else ""
            blocks.append(Block("switch", switch=parse_switch(switch.group(1), description)))
            continue
        if line[:1].isspace():
            last = blocks[-1] if blocks else None
            if last and last.kind == "switch":
                last.switch.description += " " + line.strip()
            elif last and last.kind == "literal":
                last.lines.append(line)
            else:
                blocks.append(Block("literal", lines=[line]))
            continue
        heading = HEADING_LINE.match(line)
        starts_paragraph = not blocks or blocks[-1].kind in ("break", "heading")
        if heading and starts_paragraph and is_heading(*heading.groups()):
            blocks.append(Block("heading", text=heading.group(1)))
            if heading.group(2):
                blocks.append(Block("text", text=heading.group(2)))
            continue
        last = blocks[-1] if blocks else None
        if last and last.kind == "text":
            last.text += "\n" + line
        else:
            blocks.append(Block("text", text=line))
    return synopsis, blocks


def merge_repeated_switches(blocks):
    """A help that lists its switches twice (a summary, then each in detail)
    keeps only the later entry of each, so that a page says everything once
    and the completion takes the argument the detail names; a heading left
    with nothing under it goes too."""
    later = set()
    kept = []
    for block in reversed(blocks):
        if block.kind == "switch":
            spellings = set(block.switch.spellings)
            if spellings & later:
                continue
            later |= spellings
        kept.append(block)
    kept.reverse()
    merged = []
    for index, block in enumerate(kept):
        if block.kind == "heading":
            rest = next((b for b in kept[index + 1:] if b.kind != "break"), None)
            if rest is None or rest.kind == "heading":
                continue
        if block.kind == "break" and merged and merged[-1].kind == "break":
            continue
        merged.append(block)
    return merged


def roff_escape(text):
    text = text.replace("\\", "\\e")
    # a line that starts with a dot or an apostrophe would be a request
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.MULTILINE)


def roff_words(text):
    """Switches in bold, their arguments in italics."""
    out = []
    for word in text.split(" "):
        if word.startswith("-"):
            out.append("\\fB" + roff_escape(word).replace("-", "\\-") + "\\fR")
        elif word:
            out.append("\\fI" + roff_escape(word) + "\\fR")
    return " ".join(out)


def render_synopsis_line(line):
    # keep brackets, bars and parentheses upright; switches bold
    parts = re.split(r"(\s+|[\[\]()|])", line)
    out = []
    for part in parts:
        if part.startswith("-"):
            out.append("\\fB" + roff_escape(part).replace("-", "\\-") + "\\fR")
        else:
            out.append(roff_escape(part))
    return "".join(out)


# The page's own words in each language the programs speak; the locale that
# makes a program speak it.
LANGUAGES = {
    "en": {"locale": "C", "manual": "User Commands", "name": "NAME", "synopsis": "SYNOPSIS",
           "description": "DESCRIPTION", "see also": "SEE ALSO", "switches": "switches"},
    "ru": {"locale": "ru_RU.UTF-8", "manual": "Команды пользователя", "name": "ИМЯ",
           "synopsis": "ОБЗОР", "description": "ОПИСАНИЕ", "see also": "СМОТРИТЕ ТАКЖЕ",
           "switches": "ключи"},
}


def render_man(name, summary, version, see_also, synopsis, blocks, language="en"):
    words = LANGUAGES[language]
    # the coding line lets man's preprocessor read the page as UTF-8
    out = ["'\\\" -*- coding: UTF-8 -*-",
           f'.TH {name.upper()} 1 "" "zorvel {version}" "{words["manual"]}"',
           f'.SH {words["name"]}', f"{roff_escape(name)} \\- {roff_escape(summary)}",
           f'.SH {words["synopsis"]}']
    if synopsis:
        out += [".nf", *(render_synopsis_line(line) for line in synopsis), ".fi"]
    else:
        out.append(f"\\fB{roff_escape(name)}\\fR [\\fI{words['switches']}\\fR]")
    # The program's own words open the DESCRIPTION section (once): text before
    # any heading, or the first paragraph after a list of switches.
    described = False
    content = [b for b in blocks if b.kind != "break"]
    for index, block in enumerate(blocks):
        if block.kind == "break":
            continue
        after_switches = index >= 2 and blocks[index - 1].kind == "break" and \
            blocks[index - 2].kind == "switch"
        if not described and block.kind != "heading" and \
                (block is content[0] or block.kind == "text" and after_switches):
            out.append(f'.SH {words["description"]}')
            described = True
        if block.kind == "heading":
            out.append(".SH " + roff_escape(block.text.upper()))
        elif block.kind == "text":
            out += [".PP", roff_escape(block.text)]
        elif block.kind == "switch":
            left = ", ".join(roff_words(s) for s in block.switch.spellings)
            if block.switch.argument:
                left += " " + roff_words(block.switch.argument)
            out += [".TP", left, roff_escape(block.switch.description)]
        elif block.kind == "literal":
            out += [".PP", ".RS 4", ".nf",
                    *(roff_escape(line.strip()).replace("-", "\\-") for line in block.lines),
                    ".fi", ".RE"]
    if see_also:
        out += [f'.SH {words["see also"]}', ", ".join(f"\\fB{roff_escape(n)}\\fR(1)" for n in see_also)]
    return "\n".join(out) + "\n"


def argument_kind(argument):
    word = argument.split()[0].lower() if argument else ""
    if word in FOLDER_ARGUMENTS:
        return "folder"
    if word in FILE_ARGUMENTS:
        return "file"
    return "other" if word else "none"


def shell_word(text):
    return "'" + text.replace("'", "'\\''") + "'"


def render_completion(name, blocks):
    switches = [b.switch for b in blocks if b.kind == "switch"]
    spellings = sorted({s for switch in switches for s in switch.spellings})
    by_kind = {"folder": [], "file": [], "other": []}
    for switch in switches:
        kind = argument_kind(switch.argument)
        if kind in by_kind:
            by_kind[kind] += switch.spellings
    function = "_zorvel_" + re.sub(r"\W", "_", name)
    cases = []
    for kind, action in (("folder", "compopt -o filenames; mapfile -t COMPREPLY < "
                                    '<(compgen -d -- "$cur")'),
                         ("file", "compopt -o filenames; mapfile -t COMPREPLY < "
                                  '<(compgen -f -- "$cur")'),
                         ("other", "COMPREPLY=()")):
        if by_kind[kind]:
            cases.append(f"        {'|'.join(sorted(set(by_kind[kind])))}) {action}; return ;;")
    return "\n".join([
        f"# bash completion for {name}, made by the build from its --help",
        f"{function}() {{",
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
        '    case "$prev" in',
        *cases,
        "    esac",
        '    if [[ "$cur" == -* ]]; then',
        f"        mapfile -t COMPREPLY < <(compgen -W {shell_word(' '.join(spellings))} "
        '-- "$cur")',
        "    else",
        '        compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- "$cur")',
        "    fi",
        "}",
        f"complete -F {function} {name}",
        ""])


def program_help(command, language):
    """What the program prints for its help, in English and never as a dialog."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE")}
    environment["LC_ALL"] = LANGUAGES[language]["locale"]
    run = subprocess.run(command, capture_output=True, text=True, env=environment,
                         stdin=subprocess.DEVNULL, timeout=60, check=False)
    text = run.stdout if run.stdout.strip() else run.stderr
    if not text.strip():
        raise SystemExit(f"help_pages.py: {' '.join(command)} printed no help "
                         f"(exit status {run.returncode})")
    return text


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=("man", "bash-completion"))
    parser.add_argument("--name", required=True)
    parser.add_argument("--summary", default="")
    parser.add_argument("--version", default="")
    parser.add_argument("--see-also", default="")
    parser.add_argument("--output", required=True)
    parser.add_argument("--language", choices=sorted(LANGUAGES), default="en")
    parser.add_argument("--help-file", help="read the help from this file instead")
    command = []
    if "--" in argv:
        command = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    options = parser.parse_args(argv)
    options.command = command
    if options.help_file:
        with open(options.help_file, encoding="utf-8") as f:
            text = f.read()
    elif options.command:
        text = program_help(options.command, options.language)
    else:
        parser.error("give the program to run after --, or --help-file")
    synopsis, blocks = parse_help(text)
    blocks = merge_repeated_switches(blocks)
    if options.what == "man":
        see_also = [n for n in options.see_also.split(",") if n]
        result = render_man(options.name, options.summary, options.version, see_also,
                            synopsis, blocks, options.language)
    else:
        result = render_completion(options.name, blocks)
    with open(options.output, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main(sys.argv[1:])
