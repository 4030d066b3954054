#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter gives every pixel as the picture shows it: a GIF frame drawn
# on its logical screen over the frames before it, a transparent pixel's
# stored colour (a GIF's index, a TIFF's or an SVG's colour before its alpha
# multiplied it), block means of stored colours whatever their alpha, an
# --background blend rounded, an SVG at its own size, unstretched, or scaled
# down whole, a HEIC of 10 bits brought down to 8; and the README's sizing of
# art for a pipe.
# Usage: test_storedColours.sh <path of the built tessarine program>
set -u
tool="$(cd "$(dirname "$1")" && pwd)/tessarine-convert"
grid_decoder="$(dirname "$tool")/tessarine-decode-grid"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/tessarine-colours-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset COLUMNS LINES
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$source_root/tests/e2e/fixtures/storedColourPictures.sh" "$work" || fail "the pictures could not be made"

# The HTML page's colours, a line of art as "r,g,b r,g,b", lines joined by " / ".
colours_of() { python3 -c '
import re, sys
page = open(sys.argv[1]).read()
lines = [" ".join(re.findall(r"RGB\(([0-9,]*)\)", line)) for line in page.split("<br />")]
print(" / ".join(line for line in lines if line))' "$1"; }

# Rows: options, picture, the colours expected. Each runs with the grid
# decoder first and with the full decoder alone.
red="255,0,0 255,0,0 255,0,0 255,0,0"
blue="0,0,255 255,0,0 255,0,0 255,0,0"
cases=(
  "-w 2 -H 2 --frame=2|optimised.gif|$blue / $red"
  "-w 2 -H 2 --frame=2 --background=white|optimised.gif|$blue / $red"
  "-w 2 -H 2 --frame=1|optimised.gif|$red / $red"
  "-w 2 -H 2 --frame=2|older.gif|$blue / $red"
  "-w 2 -H 2 --frame=2 --background=black|disposal.gif|255,0,0 0,0,255 255,0,0 255,0,0 / $red"
  "-w 2 -H 2 --frame=3 --background=black|disposal.gif|0,0,0 0,0,0 255,255,255 0,0,0 / 0,0,0 0,0,0 0,0,0 0,0,0"
  "-w 2 -H 2 --frame=4 --background=black|disposal.gif|0,0,0 0,0,0 0,0,0 0,0,0 / 0,0,0 0,0,0 0,0,0 0,0,255"
  "-w 1 -H 1|clear.gif|152,125,45 255,0,255"
  "-w 2 -H 2|clear.gif|10,200,30 200,100,50 255,0,255 255,0,255 / 200,100,50 200,100,50 255,0,255 255,0,255"
  "-w 1 -H 1 --background=white|clear.gif|213,138,101 255,0,255"
  "-w 1 -H 1|clear.png|152,125,45 255,0,255"
  "-w 1 -H 1 --background=white|clear.png|213,138,101 255,0,255"
  "-w 1 -H 1 --background=black|clear.png|150,75,37 255,0,255"
  "-w 1 -H 1|half.tif|200,100,50 200,100,50"
  "-w 1 -H 1 --background=white|half.tif|227,177,152 227,177,152"
  "-w 1 -H 1|premultiplied.tif|199,100,50 199,100,50"
  "-w 1 -H 1 --background=white|premultiplied.tif|227,177,152 227,177,152"
  "-w 1 -H 1 --background=black|faint.png|1,2,3 1,2,3"
  "-w 1 -H 1|half.svg|199,100,50 199,100,50"
  "-w 1 -H 1 --max-pixels=5000|halves.svg|0,0,0 255,255,255"
  "-w 1 -H 1|deep.heic|200,100,50 200,100,50"
)
for row in "${cases[@]}"; do
  IFS='|' read -r options picture want <<<"$row"
  for decoder in "$grid_decoder" /nonexistent; do
    # shellcheck disable=SC2086
    TESSARINE_GRID_DECODER="$decoder" "$tool" --format=html $options -o page.html "$picture" 2>err.txt ||
      fail "$picture $options: $(cat err.txt)"
    got="$(colours_of page.html)"
    [ "$got" = "$want" ] || fail "$picture $options ($decoder): $got, expected $want"
  done
done

# A GIF87a of several images is an animation like any other.
"$tool" -w 2 -H 2 older.gif >/dev/null 2>err.txt
[ "$(cat err.txt)" = "tessarine-convert: 'older.gif' has 2 frames; the first was converted (--frame=N for another)." ] ||
  fail "a GIF87a of two images says: $(cat err.txt)"

# A single image smaller than its screen keeps the screen: 20 x 14 gives 7
# lines at 10 characters, and the part no image covers is clear.
"$tool" --format=html -w 10 --background=white -o page.html screen.gif || fail "screen.gif did not convert"
got="$(colours_of page.html)"
[ "$(awk -F' / ' '{ print NF }' <<<"$got")" = 7 ] || fail "screen.gif: not 7 lines: $got"
last_line="${got##* / }"
first_line="${got%% / *}"
[ "${first_line%% *}" = "200,100,50" ] && [ "${first_line##* }" = "255,255,255" ] &&
  [ "$last_line" = "$(printf '255,255,255 %.0s' {1..19})255,255,255" ] || fail "screen.gif over white: $got"

# An SVG of 37.8 x 28.3 pixels on 38 x 29: inside, its colour; the last column
# and row, partly covered, lighter over white but not white.
"$tool" --format=html -w 19 -H 29 --background=white -o page.html millimetres.svg || fail "the SVG did not convert"
got="$(colours_of page.html)"
first_line="${got%% / *}"
last_line="${got##* / }"
read -r -a first_cells <<<"$first_line"
read -r -a last_cells <<<"$last_line"
[ "${#first_cells[@]}" = 38 ] && [ "$(awk -F' / ' '{ print NF }' <<<"$got")" = 29 ] || fail "the SVG's grid: $got"
[ "${first_cells[0]}" = "200,100,50" ] && [ "${first_cells[36]}" = "200,100,50" ] || fail "the SVG inside: $first_line"
for edge in "${first_cells[37]}" "${last_cells[0]}" "${last_cells[37]}"; do
  [ "$edge" != "200,100,50" ] && [ "$edge" != "255,255,255" ] || fail "the SVG's part-covered edge is $edge: $got"
done

# The README's pipe sizing: with COLUMNS alone, the width fits it and the
# height follows the picture, unbounded by a screen.
convert -size 640x480 gradient:white-black photo.jpg
art="$(COLUMNS=80 "$tool" photo.jpg | tr -d '\r')"
[ "$(awk '{ if (length($0) > w) w = length($0) } END { print w "x" NR }' <<<"$art")" = 80x30 ] ||
  fail "COLUMNS=80 into a pipe: $(awk '{ if (length($0) > w) w = length($0) } END { print w "x" NR }' <<<"$art")"
grep -q 'tessarine-convert photo.jpg | less` gives a 4:3 photo 40 characters wide and' "$source_root/README.md" ||
  fail "the README no longer states the pipe example's size this test checks"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all stored-colour checks passed"
