#!/usr/bin/env python3
"""Checks the layers of the client against tools/dev/layers.txt.

Every #include of the files under platform/, src/ and tools/ that names one
of our own headers must stay in its folder or go down the table: to a folder
the including folder builds on, directly or through others. With
--libraries (a list written by the build: one library a line, "<target>
<folder> <linked targets...>") every library's declared dependencies must go
down the table too.

    check_layers.py [--root DIR] [--table FILE] [--libraries FILE]

Prints one line per offence and answers 1 when there is any, else 0.
"""

import argparse
import os
import re
import sys

SCANNED = ("platform", "src", "tools")
SOURCE = re.compile(r"\.(h|hpp|c|cpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(path):
    """The folders in table order, each with the folders it builds on."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, below = line.partition(":")
            if not sep:
                raise SystemExit(f"{path}:{number}: expected '<folder>: <folders>'")
            folder = folder.strip()
            if folder in table:
                raise SystemExit(f"{path}:{number}: {folder} named twice")
            for other in below.split():
                if other not in table:
                    # Lines run bottom-up, so a folder only names earlier ones:
                    # this also keeps the table free of cycles.
                    raise SystemExit(f"{path}:{number}: {folder} builds on {other}, "
                                     "which has no line above it")
            table[folder] = below.split()
    return table


def closure(table):
    """For each folder, every folder below it."""
    below = {}
    for folder, direct in table.items():  # table order is bottom-up
        reach = set(direct)
        for other in direct:
            reach |= below[other]
        below[folder] = reach
    return below


def folder_of(path, table):
    """The table folder a tree-relative path lies in (longest match), or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def resolve(root, source_dir, quote, name):
    """The tree-relative path of an included header of ours, or None."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(source_dir, name))
    candidates += [os.path.join(root, "platform", name), os.path.join(root, "src", name)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root).replace(os.sep, "/")
    return None


def check_includes(root, table, below):
    offences = []
    for top in SCANNED:
        for current, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.join(current, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                own = folder_of(rel, table)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(root, current, m.group(1), m.group(2))
                    if target is None:
                        continue  # a system or generated header
                    other = folder_of(target, table)
                    if own is None:
                        offences.append(f"{rel}: its folder has no line in the layer table")
                        break
                    if other is None or other == own or other in below[own]:
                        continue
                    way = "up" if own in below[other] else "sideways"
                    offences.append(f"{rel}:{number}: includes {m.group(2)} ({other}), "
                                    f"which is {way} from {own}")
    return offences


def check_libraries(root, path, table, below):
    """Each line: <target> <source folder> <linked targets...>."""
    folders = {}
    links = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) < 2:
                continue
            folder = words[1] if os.path.isabs(words[1]) else os.path.join(root, words[1])
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            folders[words[0]] = rel
            links[words[0]] = [w for w in words[2:] if w]
    offences = []
    for target, rel in sorted(folders.items()):
        own = folder_of(rel, table)
        if own is None:
            offences.append(f"library {target} ({rel}): its folder has no line in the layer table")
            continue
        for linked in links[target]:
            if linked not in folders:
                continue  # an outside library (SDL, zlib, ...)
            other = folder_of(folders[linked], table)
            if other is None or other == own or other in below[own]:
                continue
            offences.append(f"library {target} ({own}) links {linked} ({other}), "
                            "which the layer table does not put below it")
    return offences


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--table")
    parser.add_argument("--libraries")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table = read_table(args.table or os.path.join(root, "tools", "dev", "layers.txt"))
    below = closure(table)
    offences = check_includes(root, table, below)
    if args.libraries:
        offences += check_libraries(root, args.libraries, table, below)
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} offence(s) against the layer table")
        return 1
    print("layers: every include and library dependency goes down the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
