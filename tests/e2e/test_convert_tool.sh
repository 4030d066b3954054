#!/usr/bin/env bash
# The command-line converter from outside: options, exit codes, messages,
# several pictures with one bad among them, standard output.
# Usage: test_convert_tool.sh <path of the built tessarine program>
set -u
tool="$(dirname "$1")/tessarine-convert"
work="$(mktemp -d /tmp/tessarine-tool-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_exit() { # expected-code description command...
  local want="$1" what="$2"; shift 2
  "$@" >"$work/stdout" 2>"$work/stderr"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit code $got, expected $want; stderr: $(cat "$work/stderr")"
}

# Two pixels, black and white: at width 1 and height 1 the grid is exactly
# the picture, so the text is '#' (black) and ' ' (white, the light ramp's end).
convert -size 1x1 xc:black -size 1x1 xc:white +append bw.png
convert -size 1x1 xc:'rgb(255,0,0)' red.png
printf 'not a picture' > broken.png

expect_exit 0 "--help" "$tool" --help
grep -q -- "--width" "$work/stdout" "$work/stderr" || fail "--help does not list --width"
expect_exit 0 "--version" "$tool" --version
grep -q "2.0.1" "$work/stdout" || fail "--version does not print the version"

expect_exit 0 "one picture to standard output" "$tool" --width=1 --height=1 bw.png
[ "$(od -An -c "$work/stdout" | tr -s ' ')" = " # \r \n" ] || fail "standard output: $(od -An -c "$work/stdout")"

expect_exit 0 "html to a file" "$tool" --format=html --width=1 --height=1 --output=red.html red.png
cell="<font style='color: RGB(255,0,0)'>*</font>"
header=$'<html>\t<head><style>body{background-color: black; font-family: monospace;}</style></head><body><b>'
[ "$(cat red.html)" = "${header}${cell}${cell}<br /></body></html>" ] || fail "html page: $(cat red.html)"

expect_exit 2 "a width that is no number" "$tool" --width=12px bw.png
grep -q "width" "$work/stderr" || fail "no message naming --width: $(cat "$work/stderr")"
expect_exit 2 "cutoffs out of order" "$tool" --lower=100 --median=50 bw.png
grep -q "cutoffs" "$work/stderr" || fail "no message about the cutoffs: $(cat "$work/stderr")"
expect_exit 2 "an unknown format" "$tool" --format=pdf bw.png

mkdir out
expect_exit 1 "one bad picture among several" "$tool" --width=1 --height=1 --output=out bw.png broken.png red.png
[ -f out/bw.txt ] && [ -f out/red.txt ] || fail "the good pictures were not converted: $(ls out)"
[ ! -e out/broken.txt ] || fail "a file was written for the broken picture"
grep -q "broken.png" "$work/stderr" || fail "no message naming the broken picture: $(cat "$work/stderr")"

expect_exit 2 "several pictures to standard output" "$tool" bw.png red.png
expect_exit 1 "an output whose folder is a file" "$tool" --width=1 --height=1 --output=bw.png/x.txt bw.png

# Ramps: a gradient file, then explicit ramps, then config.ini.
printf '#GRADIENT_FILE\nab\nXY' > ramps.grd
expect_exit 0 "gradient file" "$tool" --width=1 --height=1 --gradient=ramps.grd bw.png
[ "$(head -c 2 "$work/stdout")" = "Xb" ] || fail "gradient file ramps not used: $(cat "$work/stdout")"
printf 'LightGradient=uv\nDarkGradient=$HOME\n' > config.ini
expect_exit 0 "ramps from config.ini" "$tool" --width=1 --height=1 bw.png
[ "$(head -c 2 "$work/stdout")" = '$v' ] || fail "config.ini ramps not read as written: $(cat "$work/stdout")"

rm config.ini

# Hostile and odd files: each fails alone, quickly, with its own message; the
# batch goes on with the good picture and exits 1.
printf 'P6\n1 1\n0\n\0\0\0' > maxval0.ppm
convert -size 8x8 xc:red small.gif
python3 - <<'PY'
gif = bytearray(open("small.gif", "rb").read())
block = gif.index(0x2C, 13)
gif[block + 5:block + 7] = b"\0\0"
open("zero-width.gif", "wb").write(gif)
png = bytearray(open("bw.png", "rb").read())
png[16:24] = (26000).to_bytes(4, "big") * 2
open("bomb.png", "wb").write(png)
PY
mkfifo pipe.png
ln -s /dev/zero zero.png
mkdir hostile
python3 - <<'PY'
import struct, zlib
# TIFF whose first directory declares 26000 x 26000.
entries = [(256, 4, 1, 26000), (257, 4, 1, 26000), (258, 3, 1, 8), (262, 3, 1, 1), (273, 4, 1, 8), (279, 4, 1, 1)]
ifd = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries) + b"\0\0\0\0"
open("bomb.tif", "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd)
PY
convert -size 200x200 gradient:red-blue -quality 90 whole.jpg
head -c $(( $(stat -c %s whole.jpg) - 30 )) whole.jpg > cut.jpg
cases=("maxval0.ppm:maximum value" "zero-width.gif:0 pixels" "bomb.png:26000 x 26000 pixels, more than the limit"
       "bomb.tif:26000 x 26000 pixels" "cut.jpg:is damaged"
       "pipe.png:is a named pipe" "zero.png:is a device" "broken.png:not a picture in any format"
       "missing.png:No such file")
for entry in "${cases[@]}"; do
  name="${entry%%:*}" message="${entry#*:}"
  # Within 20 seconds and 500 MB of address space, decoder included.
  expect_exit 1 "hostile $name" bash -c 'ulimit -v 500000 && exec timeout 20 "$@"' limited \
    "$tool" --width=1 --height=1 --output=hostile "$name" red.png
  grep -q "'$name'.*$message" "$work/stderr" || fail "$name: no message saying '$message': $(cat "$work/stderr")"
  [ -f hostile/red.txt ] || fail "$name: the good picture after it was not converted"
  [ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "$name: more than one line on standard error: $(cat "$work/stderr")"
  rm -f hostile/*
done
expect_exit 1 "a picture over --max-pixels" "$tool" --max-pixels=1 bw.png
grep -q "2 x 1 pixels, more than the limit of 1 pixels" "$work/stderr" || fail "--max-pixels: $(cat "$work/stderr")"
expect_exit 0 "ramps given: config.ini is not read" timeout 10 "$tool" --light=ab --dark=XY --width=1 --height=1 bw.png

# File names are bytes: a UTF-8 name and its Latin-1 twin are two pictures,
# under a UTF-8 locale and under C; UTF-8 ramps stay UTF-8.
convert -size 1x1 xc:white "café.png"
convert -size 1x1 xc:black "$(printf 'caf\xe9.png')"
for locale in C.UTF-8 C; do
  expect_exit 0 "Latin-1 name under $locale" env LC_ALL=$locale "$tool" --width=1 --height=1 "$(printf 'caf\xe9.png')"
  [ "$(head -c 1 "$work/stdout")" = "#" ] || fail "$locale: the Latin-1 name opened another picture"
  expect_exit 0 "UTF-8 name under $locale" env LC_ALL=$locale "$tool" --width=1 --height=1 --light=é café.png
  [ "$(head -c 2 "$work/stdout")" = "é" ] || fail "$locale: UTF-8 name or ramp mangled: $(cat "$work/stdout")"
  expect_exit 1 "missing Latin-1 name under $locale" env LC_ALL=$locale "$tool" "$(printf 'x\xe9.png')"
  grep -q "'xé.png' cannot be opened" "$work/stderr" || fail "$locale: unreadable name: $(cat "$work/stderr")"
done

# Outputs never overwrite each other; -V is a switch only where a switch can be.
mkdir -p a b collide
cp bw.png a/pic.png; cp red.png b/pic.png
expect_exit 2 "colliding output names" "$tool" --output=collide a/pic.png b/pic.png
grep -q "'a/pic.png' and 'b/pic.png' would both be written to 'collide/pic.txt'" "$work/stderr" ||
  fail "collision message: $(cat "$work/stderr")"
[ -z "$(ls collide)" ] || fail "a colliding batch wrote something: $(ls collide)"
expect_exit 0 "one picture into a folder" "$tool" --width=1 --height=1 --output=collide/ bw.png
[ -f collide/bw.txt ] || fail "-o folder/ with one picture: $(ls collide)"
cp bw.png ./-V
expect_exit 0 "-V after --" "$tool" --width=1 --height=1 -- -V
[ "$(head -c 1 "$work/stdout")" = "#" ] || fail "-V after -- was not taken as a picture"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all command-line checks passed"
