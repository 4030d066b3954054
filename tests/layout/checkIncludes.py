#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every #include "..." under src/ against the table of allowed
directions in docs/HACKING.md, and names each include that goes the wrong way
and each allowed direction that no include takes (the table says what the
code does, no more).

Usage: checkIncludes.py SOURCE_ROOT HACKING_MD
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ROW = re.compile(r'^\|\s*`([^`]+)`\s*\|(.*)\|\s*$')


def allowed_table(hacking):
    """folder -> entries it may include, from the table between the markers."""
    text = open(hacking, encoding='utf-8').read()
    start = text.find('<!-- include directions -->')
    end = text.find('<!-- end of include directions -->')
    if start < 0 or end < start:
        sys.exit(f'{hacking}: the table of include directions is missing its markers')
    table = {}
    for line in text[start:end].splitlines():
        row = ROW.match(line)
        if row:
            table[row.group(1)] = re.findall(r'`([^`]+)`', row.group(2))
    if not table:
        sys.exit(f'{hacking}: the table of include directions has no rows')
    return table


def within(path, entry):
    return path == entry or path.startswith(entry + '/')


def folder_of(path, table):
    """The longest folder of the table that holds `path`."""
    found = [folder for folder in table if within(path, folder)]
    return max(found, key=len) if found else None


def main(source_root, hacking):
    table = allowed_table(hacking)
    faults = []
    used = set()
    for directory, _, files in os.walk(source_root):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.relpath(os.path.join(directory, name), source_root)
            folder = folder_of(path, table)
            if folder is None:
                faults.append(f'src/{path}: its folder has no row in the table of include directions')
                continue
            text = open(os.path.join(directory, name), encoding='utf-8', errors='replace').read()
            for included in INCLUDE.findall(text):
                if within(included, folder):
                    continue
                taken = [entry for entry in table[folder] if within(included, entry)]
                used.update((folder, entry) for entry in taken)
                if not taken:
                    faults.append(f'src/{path}: includes "{included}", which {folder}/ may not include')
    for folder, entries in table.items():
        for entry in entries:
            if (folder, entry) not in used:
                faults.append(f'{folder} may include {entry}, but no include under src/{folder}/ does: '
                              'take it out of the table')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} fault(s) against the directions in docs/HACKING.md')
        return 1
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
