#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes src/dialog/resources.cpp: the dialog icon and the placeholder thumbnail, as XPM.

Usage: scripts/makeResources.py [OUTPUT]   (OUTPUT: another file to write, for the test
layout.resources, which compares it with the committed one)
"""
import math, os, sys

ICON_ROWS = [
    "................", "................", "......MMKK......", ".....MMMKKK.....",
    "....MMMMKKKK....", "....MMMMKKKK....", "...MMM....KKK...", "...MM......KK...",
    "...M........K...", "..MM........KK..", "..M..........K..", "..M..........K..",
    "..M..........K..", "..M..........K..", "................", "................",
]

def icon_xpm():
    lines = ['"16 16 3 1"', '". c None"', '"M c #800000"', '"K c #000000"']
    lines += ['"%s"' % row for row in ICON_ROWS]
    return lines

def placeholder_xpm(width=100, height=108):
    """The same arch, drawn large: a thick band along an arch curve, shaded copper to brown."""
    cx, top, bottom = width / 2, 10, height - 10
    half_span, thickness = 36, 11
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            inside, shade = False, 0.0
            if top <= y <= bottom:
                t = (y - top) / (bottom - top)          # 0 at the apex, 1 at the feet
                spread = half_span * math.sqrt(t) if t > 0 else 0
                for side in (-1, 1):
                    centre = cx + side * spread
                    d = abs(x - centre)
                    if d <= thickness / 2 + (1 - t) * 3:
                        inside = True
                        shade = 0.5 + 0.5 * math.cos(math.pi * d / (thickness + 6)) * (1 - 0.4 * t)
                        if side > 0:
                            shade *= 0.6
            row.append(None if not inside else shade)
        pixels.append(row)
    colours = {}
    def key(shade):
        level = max(0, min(63, int(shade * 63)))
        if level not in colours:
            r = int(70 + 140 * level / 63); g = int(30 + 70 * level / 63); b = int(10 + 30 * level / 63)
            colours[level] = "#%02X%02X%02X" % (r, g, b)
        return level
    grid = [[None if s is None else key(s) for s in row] for row in pixels]
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-"
    codes = {level: alphabet[i // len(alphabet)] + alphabet[i % len(alphabet)]
             for i, level in enumerate(sorted(colours))}
    lines = ['"%d %d %d 2"' % (width, height, len(colours) + 1), '"   c None"']
    lines += ['"%s c %s"' % (codes[l], colours[l]) for l in sorted(colours)]
    for row in grid:
        lines.append('"%s"' % "".join("  " if l is None else codes[l] for l in row))
    return lines

def emit(name, lines):
    return "const char* const %s[] = {\n    %s,\n};\n" % (name, ",\n    ".join(lines))

here = os.path.dirname(os.path.abspath(__file__))
target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "dialog", "resources.cpp")
with open(target, "w", newline="\n") as out:
    out.write("// SPDX-License-Identifier: GPL-3.0-or-later\n")
    out.write("// The compiled-in pictures; made by scripts/makeResources.py.\n\n")
    out.write('#include "dialog/resources.h"\n\n')
    out.write("// clang-format off\n")
    out.write(emit("mainDialogBox_XPM", icon_xpm()) + "\n")
    out.write(emit("imagePreview_XPM", placeholder_xpm()))
    out.write("// clang-format on\n")
