#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the code point ranges of src/core/size/columnWidth.cpp from the Unicode
data of this Python: characters a terminal shows in no column of their own
(combining marks, format characters, the medial and final Hangul jamo) and
characters it shows in two (East Asian Wide and Fullwidth). Unassigned code
points join the range around them, which keeps the tables short.

Usage: scripts/columnWidthTables.py > tables.txt, then paste over the tables.
"""
import unicodedata


def isUnassigned(cp):
    return unicodedata.category(chr(cp)) == "Cn"


def takesNoColumn(cp):
    if cp == 0xAD:  # the soft hyphen shows as a hyphen
        return False
    return 0x1160 <= cp <= 0x11FF or unicodedata.category(chr(cp)) in ("Mn", "Me", "Cf")


def takesTwoColumns(cp):
    # The CJK planes are wide throughout, assigned or not.
    return 0x20000 <= cp <= 0x3FFFD or unicodedata.east_asian_width(chr(cp)) in ("W", "F")


def ranges(holds):
    found, start, last = [], None, None
    for cp in range(0x110000):
        if isUnassigned(cp) and not (0x20000 <= cp <= 0x3FFFD):
            continue
        if holds(cp):
            start = cp if start is None else start
            last = cp
        elif start is not None:
            found.append((start, last))
            start = None
    if start is not None:
        found.append((start, last))
    return found


def table(name, holds):
    entries = ["{0x%X, 0x%X}" % pair for pair in ranges(holds)]
    lines = ["    " + ", ".join(entries[i:i + 6]) + "," for i in range(0, len(entries), 6)]
    return "const codePointRange %s[] = {\n%s\n};" % (name, "\n".join(lines))


print("// Unicode %s" % unicodedata.unidata_version)
print(table("noColumn", takesNoColumn))
print(table("twoColumns", takesTwoColumns))
