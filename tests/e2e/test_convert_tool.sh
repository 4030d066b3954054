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

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all command-line checks passed"
