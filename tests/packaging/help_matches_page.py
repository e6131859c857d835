#!/usr/bin/env python3
"""Holds a program's --help and --version to its manual page and to the project's version.

    help_matches_page.py PROGRAM PAGE VERSION

--version must print the program's name and VERSION. Every paragraph of --help must stand in
the page as rendered by man, word for word: each option with its text, each exit status with
its meaning, and every other paragraph but the usage line (the page's synopsis says that in
its own form). The page's OPTIONS section names no option that --help leaves out.
"""

import os
import re
import subprocess
import sys


def run(arguments, **extra):
    result = subprocess.run(arguments, capture_output=True, text=True, **extra)
    if result.returncode != 0:
        sys.exit(f"{' '.join(arguments)} exited with {result.returncode}: {result.stderr}")
    return result.stdout


def words(text):
    return " ".join(text.split())


def rendered_page(page):
    environment = dict(os.environ, MANWIDTH="1000", MAN_KEEP_FORMATTING="")
    text = run(["man", "-E", "ascii", "-l", page], env=environment)
    return re.sub(".\b", "", text)


def help_entries(help_text):
    """The things --help says: (what, text) pairs to be found in the page."""
    entries = []
    for paragraph in help_text.strip("\n").split("\n\n"):
        lines = paragraph.split("\n")
        if lines[0].startswith("Usage:"):
            continue
        if lines[0].startswith("  -"):
            option = None
            for line in lines:
                start = re.match(r"  (-\S.*?)(?:\s{2,}(.*))?$", line)
                if start:
                    if option:
                        entries.append(("option " + option[0], words(" ".join(option))))
                    option = [start.group(1), start.group(2) or ""]
                else:
                    option[1] += " " + line.strip()
            entries.append(("option " + option[0], words(" ".join(option))))
        elif lines[0].startswith("Exit status:"):
            statuses = words(paragraph)[len("Exit status:"):].strip().rstrip(".")
            for status in statuses.split(", "):
                entries.append(("exit status " + status.split()[0], status))
        else:
            entries.append(("paragraph", words(paragraph)))
    return entries


def section(page_text, name):
    match = re.search(r"^" + name + r"\n(.*?)(?=^\S)", page_text, re.S | re.M)
    return match.group(1) if match else ""


def main():
    program, page, version = sys.argv[1:4]
    name = os.path.basename(program)
    failures = []

    said = run([program, "--version"])
    if said != f"{name} {version}\n":
        failures.append(f"--version says {said!r}, not {name} {version}")

    help_text = run([program, "--help"])
    page_text = rendered_page(page)
    page_words = words(page_text)
    for what, text in help_entries(help_text):
        if text not in page_words:
            failures.append(f"the page does not say, as --help does of {what}: {text!r}")

    options_in_help = set(re.findall(r"^  (--?[a-z][a-z-]*)", help_text, re.M))
    options_in_page = set(re.findall(r"^ {7}(--[a-z][a-z-]*)", section(page_text, "OPTIONS"), re.M))
    for option in sorted(options_in_page - options_in_help):
        failures.append(f"the page's OPTIONS name {option}, which --help does not")

    for failure in failures:
        print(f"{name}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
