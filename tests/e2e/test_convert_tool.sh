#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-line converter from outside: options, exit codes, messages,
# several pictures with one bad among them, several at once, standard output
# and input, sizes on a terminal, colour, ramp presets, and the README's
# examples.
# Usage: test_convert_tool.sh <path of the built tessarine program>
set -u
tool="$(cd "$(dirname "$1")" && pwd)/tessarine-convert"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/tessarine-tool-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
# They size art for a pipe or a file; the rows below that want them set them.
unset COLUMNS LINES
# The terminal's background is theirs to set too: not that of the terminal the
# tests run in.
unset TMUX COLORFGBG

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
for option in --width --jobs; do
  grep -q -- "$option" "$work/stdout" || fail "--help does not list $option"
done
expect_exit 0 "--version" "$tool" --version
grep -q "2.0.1" "$work/stdout" || fail "--version does not print the version"
grep -q "^decoders confined by: " "$work/stdout" || fail "--version does not say what confines the decoders"

expect_exit 0 "one picture to standard output" "$tool" --width=1 --height=1 bw.png
[ "$(od -An -c "$work/stdout" | tr -s ' ')" = " # \r \n" ] || fail "standard output: $(od -An -c "$work/stdout")"

# WebP and AVIF, encoded losslessly from the PNG, give the PNG's text.
cwebp -quiet -lossless -exact bw.png -o bw.webp || fail "cwebp could not make the WebP picture"
avifenc --lossless -j 1 bw.png bw.avif >/dev/null || fail "avifenc could not make the AVIF picture"
for picture in bw.webp bw.avif; do
  expect_exit 0 "$picture to standard output" "$tool" --width=1 --height=1 "$picture"
  [ "$(od -An -c "$work/stdout" | tr -s ' ')" = " # \r \n" ] || fail "$picture: $(od -An -c "$work/stdout")"
done

# HEIC encoded losslessly from a PNG, and an SVG drawing the PNG's pixels,
# give the PNG's art.
convert -size 40x20 gradient:red-blue -fill white -draw "rectangle 0,0 9,4" ramp.png
heif-enc -L -p chroma=444 ramp.png -o ramp.heic >/dev/null || fail "heif-enc could not make the HEIC picture"
convert -size 4x4 xc:black -size 4x4 xc:white +append halves.png
cat > halves.svg <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<!-- the same pixels as halves.png -->
<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">
  <rect width="8" height="4" fill="#fff"/><rect width="4" height="4" fill="#000"/>
</svg>
SVG
for pair in ramp.png:ramp.heic halves.png:halves.svg; do
  "$tool" --width=20 "${pair%%:*}" > expected.txt || fail "${pair%%:*} did not convert"
  expect_exit 0 "${pair#*:} to standard output" "$tool" --width=20 "${pair#*:}"
  cmp -s expected.txt "$work/stdout" || fail "${pair#*:} does not give the art of ${pair%%:*}"
done

# A picture stored turned or mirrored with the Exif orientation that says so
# converts as the upright picture, in every orientation and format, whether
# the grid decoder or the full decoder makes its grid.
mkdir oriented
python3 "$source_root/tests/e2e/fixtures/orientedPictures.py" oriented || fail "the oriented pictures could not be made"
for size in "--width=20" "--width=37 --height=23"; do
  # shellcheck disable=SC2086
  "$tool" $size oriented/upright.png > upright.txt || fail "the upright picture at $size"
  for picture in oriented/turn*.*; do
    for grid_decoder in "$(dirname "$tool")/tessarine-decode-grid" /nonexistent; do
      # shellcheck disable=SC2086
      TESSARINE_GRID_DECODER="$grid_decoder" "$tool" $size "$picture" > turned.txt 2>turned.err
      cmp -s upright.txt turned.txt ||
        fail "$picture at $size (grid decoder $grid_decoder) is not the upright art: $(cat turned.err)"
    done
  done
done

# --background lays pixels over a colour by their alpha: fully transparent
# (stored black), a half-transparent edge and opaque pixels give the art of
# the picture flattened over that colour, through either decoder, for alpha
# (PNG) and a transparent colour (GIF). Without it the stored colours count.
convert -size 12x8 xc:'rgba(0,0,0,0)' -fill 'rgba(250,40,90,1)' -draw 'rectangle 3,2 8,5' \
  -fill 'rgba(0,0,0,0.2)' -draw 'rectangle 0,7 11,7' PNG32:clear.png
convert clear.png -alpha off PNG24:clear-stored.png
convert -size 12x8 xc:'rgb(0,0,0)' -fill 'rgb(250,40,90)' -draw 'rectangle 3,2 8,5' -transparent black clear.gif
for colour in white black '#4080c0'; do
  convert clear.png -background "$colour" -flatten PNG24:flat.png
  "$tool" --width=6 --height=8 flat.png > flat.txt
  for picture in clear.png clear.gif; do
    [ "$picture" = clear.gif ] && convert -size 12x8 xc:"$colour" -fill 'rgb(250,40,90)' -draw 'rectangle 3,2 8,5' \
      PNG24:flat.png && "$tool" --width=6 --height=8 flat.png > flat.txt
    for grid_decoder in "$(dirname "$tool")/tessarine-decode-grid" /nonexistent; do
      TESSARINE_GRID_DECODER="$grid_decoder" "$tool" --width=6 --height=8 --background="$colour" "$picture" > laid.txt
      cmp -s flat.txt laid.txt || fail "$picture over $colour ($grid_decoder): $(cat laid.txt)"
    done
  done
done
"$tool" --width=6 --height=8 clear-stored.png > stored.txt
"$tool" --width=6 --height=8 clear.png > plain.txt
cmp -s stored.txt plain.txt || fail "without --background a transparent pixel no longer gives its stored colour"
expect_exit 2 "an unknown background" "$tool" --background=mauve bw.png
grep -q -- "--background" "$work/stderr" || fail "no message naming --background: $(cat "$work/stderr")"
expect_exit 2 "a short colour" "$tool" --background='#fff' bw.png

# Animations: the first frame, with a word on standard error, or the frame
# --frame names, as the same picture still; the exit status stays 0.
for shade in black white gray; do convert -size 8x4 xc:$shade "frame-$shade.png"; done
convert frame-black.png frame-white.png frame-gray.png anim.gif
gif2webp -quiet anim.gif -o anim.webp || fail "gif2webp could not make the animation"
animations=(anim.gif anim.webp)
if avifenc --lossless -j 1 frame-black.png frame-white.png frame-gray.png anim.avif >/dev/null 2>&1; then
  animations+=(anim.avif)
fi
"$tool" -w 4 -H 2 frame-white.png > second.txt
"$tool" -w 4 -H 2 frame-black.png > first.txt
for picture in "${animations[@]}"; do
  expect_exit 0 "$picture, first frame" "$tool" -w 4 -H 2 "$picture"
  cmp -s "$work/stdout" first.txt || fail "$picture: not the first frame: $(cat "$work/stdout")"
  [ "$(cat "$work/stderr")" = "tessarine-convert: '$picture' has 3 frames; the first was converted (--frame=N for another)." ] ||
    fail "$picture: the frames note is: $(cat "$work/stderr")"
  expect_exit 0 "$picture, second frame" "$tool" -w 4 -H 2 --frame=2 "$picture"
  cmp -s "$work/stdout" second.txt || fail "$picture --frame=2: not the second frame: $(cat "$work/stdout")"
  [ ! -s "$work/stderr" ] || fail "$picture --frame=2 says: $(cat "$work/stderr")"
  expect_exit 1 "$picture, a frame past the last" "$tool" -w 4 -H 2 --frame=4 "$picture"
  grep -q "no frame 4" "$work/stderr" || fail "$picture --frame=4 says: $(cat "$work/stderr")"
done
expect_exit 1 "a still picture's second frame" "$tool" --frame=2 bw.png
expect_exit 0 "a still picture says nothing of frames" "$tool" -w 1 -H 1 bw.png
[ ! -s "$work/stderr" ] || fail "a still picture: $(cat "$work/stderr")"

expect_exit 0 "html to a file" "$tool" --format=html --width=1 --height=1 --output=red.html red.png
cell="<font style='color: RGB(255,0,0)'>*</font>"
header=$'<html>\t<head><style>body{background-color: black; font-family: monospace;}</style></head><body><b>'
[ "$(cat red.html)" = "${header}${cell}${cell}<br /></body></html>" ] || fail "html page: $(cat red.html)"

expect_exit 2 "a width that is no number" "$tool" --width=12px bw.png
grep -q "width" "$work/stderr" || fail "no message naming --width: $(cat "$work/stderr")"
expect_exit 2 "cutoffs out of order" "$tool" --lower=100 --median=50 bw.png
grep -q "cutoffs" "$work/stderr" || fail "no message about the cutoffs: $(cat "$work/stderr")"
expect_exit 2 "an unknown format" "$tool" --format=pdf bw.png
for jobs in 0 abc 2x 257 -1; do
  expect_exit 2 "--jobs=$jobs" "$tool" --jobs="$jobs" bw.png red.png
  grep -q -- "--jobs needs a whole number from 1 to 256, not '$jobs'" "$work/stderr" || fail "--jobs=$jobs: $(cat "$work/stderr")"
done

mkdir out
expect_exit 1 "one bad picture among several" "$tool" --width=1 --height=1 --output=out bw.png broken.png red.png
[ -f out/bw.txt ] && [ -f out/red.txt ] || fail "the good pictures were not converted: $(ls out)"
[ ! -e out/broken.txt ] || fail "a file was written for the broken picture"
grep -q "broken.png" "$work/stderr" || fail "no message naming the broken picture: $(cat "$work/stderr")"

# Several pictures to standard output: each under a header with its name, as
# head(1) does; one picture has none.
expect_exit 0 "several pictures to standard output" "$tool" --width=1 --height=1 bw.png red.png
[ "$(tr -d '\r' < "$work/stdout")" = "$(printf '==> bw.png <==\n# \n\n==> red.png <==\n&&')" ] ||
  fail "several pictures to standard output: $(od -c "$work/stdout")"
expect_exit 0 "one picture has no header" "$tool" --width=1 --height=1 bw.png
! grep -q "==>" "$work/stdout" || fail "a header for one picture: $(cat "$work/stdout")"
expect_exit 2 "several pictures to a file" "$tool" bw.png red.png -o out.txt
grep -q "The output folder 'out.txt' does not exist; several pictures go into" "$work/stderr" ||
  fail "several pictures to a file: $(cat "$work/stderr")"
printf 'a file' > out.txt
expect_exit 2 "several pictures to a file that exists" "$tool" bw.png red.png -o out.txt
grep -q "'out.txt' is not a folder; several pictures go into" "$work/stderr" ||
  fail "several pictures to a file that exists: $(cat "$work/stderr")"
rm out.txt
expect_exit 1 "an output whose folder is a file" "$tool" --width=1 --height=1 --output=bw.png/x.txt bw.png
# Into a folder that is missing, or is a file: said before anything is read.
for row in "missing/|bw.png|The output folder 'missing/' does not exist; nothing was converted." \
           "missing|bw.png red.png|The output folder 'missing' does not exist; several pictures go into an existing folder or to standard output." \
           "bw.png/|bw.png|'bw.png/' is not a folder; nothing was converted."; do
  IFS='|' read -r output pictures message <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 2 "-o $output $pictures" "$tool" -o "$output" $pictures
  [ "$(cat "$work/stderr")" = "tessarine-convert: $message" ] || fail "-o $output $pictures: $(cat "$work/stderr")"
done
[ ! -e missing ] || fail "a missing output folder was made"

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
mkdir hostile folder.png
ln -s loop.png loop.png
: > empty.png
head -c 60 bw.png > truncated.png
python3 - <<'PY'
import struct, zlib
# TIFF whose first directory declares 26000 x 26000.
entries = [(256, 4, 1, 26000), (257, 4, 1, 26000), (258, 3, 1, 8), (262, 3, 1, 1), (273, 4, 1, 8), (279, 4, 1, 1)]
ifd = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries) + b"\0\0\0\0"
open("bomb.tif", "wb").write(b"II*\0" + struct.pack("<I", 8) + ifd)
PY
convert -size 200x200 gradient:red-blue -quality 90 whole.jpg
head -c $(( $(stat -c %s whole.jpg) - 30 )) whole.jpg > cut.jpg
head -c 20 bw.webp > cut.webp
# A progressive JPEG of 190 scans: cjpeg writes at most 100 (the DC scan,
# each coefficient, and 36 of them refined), and its last scan is repeated.
convert -size 64x48 gradient: -colorspace gray scans.pgm
{ echo "0: 0 0 0 0;"; for k in $(seq 63); do echo "0: $k $k 0 $((k <= 36)); "; done
  for k in $(seq 36); do echo "0: $k $k 1 0;"; done; } > scans.txt
cjpeg -scans scans.txt -outfile hundred.jpg scans.pgm
python3 -c '
import sys
data = open("hundred.jpg", "rb").read()
last = data.rindex(b"\xff\xda")
open("scans.jpg", "wb").write(data[:last] + data[last:-2] * 91 + b"\xff\xd9")'
head -c $(( $(stat -c %s bw.avif) - 20 )) bw.avif > cut.avif
head -c $(( $(stat -c %s ramp.heic) - 20 )) ramp.heic > cut.heic
head -c 100 halves.svg > cut.svg
python3 - <<'PY'
data = bytearray(open("ramp.heic", "rb").read())
at = data.find(b"ispe")
while at >= 0:  # every image size claims 26000 x 26000
    data[at + 8:at + 16] = (26000).to_bytes(4, "big") * 2
    at = data.find(b"ispe", at + 4)
open("bomb.heic", "wb").write(data)
PY
printf '<svg xmlns="http://www.w3.org/2000/svg" width="1e15" height="1"/>' > bomb.svg
cases=("maxval0.ppm:maximum value" "zero-width.gif:0 pixels" "bomb.png:26000 x 26000 pixels, more than the limit"
       "bomb.tif:26000 x 26000 pixels" "cut.jpg:is damaged"
       "pipe.png:is a named pipe" "zero.png:is a device" "broken.png:not a picture in any format"
       "missing.png:cannot be opened: No such file" "folder.png:is a folder"
       "loop.png:cannot be opened: Too many levels of symbolic links" "bw.png/x.png:cannot be opened: Not a directory"
       "empty.png:is empty: it holds no picture" "truncated.png:is damaged: the file ends before its last chunk (IEND)"
       "cut.webp:is damaged" "cut.avif:cannot be read as a picture" "cut.heic:cannot be read as a picture: the HEIC"
       "bomb.heic:26000 x 26000 pixels, more than the limit" "cut.svg:cannot be read as a picture: the SVG"
       "bomb.svg:is damaged: its size of 1e+15 x 1 pixels cannot be drawn"
       "scans.jpg:is a progressive JPEG of 190 scans, more than the limit of 100")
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

# Several pictures at once give what one at a time gives, whatever order the
# workers finish in: the large picture near the front finishes last, the hostile and
# missing ones at once. Standard output, standard error, exit status and the
# files written (content and mode) must be the same bytes. Rows: what the
# batch is written to, options, and where standard output goes if not to a file
# that is compared.
convert -size 3000x2000 plasma:fractal -seed 3 -quality 90 large.jpg
batch=(missing.png large.jpg bw.png broken.png "" cut.jpg - bomb.png pipe.png folder.png red.png truncated.png whole.jpg)
targets=("plain text||" "terminal colours|--format=ansi --colors=256|" "a folder|-o at/|" "a full disk||/dev/full")
run_batch() { # jobs, standard output, options...
  local jobs="$1" sink="${2:-$work/stdout}"; shift 2
  rm -rf at && mkdir at
  : > "$work/stdout"
  "$tool" -w 30 -j "$jobs" "$@" "${batch[@]}" < whole.jpg > "$sink" 2> "$work/stderr"
  echo "status $?" >> "$work/stderr"
  (cd at && stat -c '%n %a %s' -- * && cat -- *) >> "$work/stdout" 2>/dev/null
}
for row in "${targets[@]}"; do
  IFS='|' read -r target options sink <<<"$row"
  # shellcheck disable=SC2086
  run_batch 1 "$sink" $options
  mv "$work/stdout" "$work/stdout.one"; mv "$work/stderr" "$work/stderr.one"
  grep -q "status 1" "$work/stderr.one" || fail "a batch to $target: no failure in $(cat "$work/stderr.one")"
  for jobs in 2 4; do
    # shellcheck disable=SC2086
    run_batch "$jobs" "$sink" $options
    cmp -s "$work/stdout" "$work/stdout.one" || fail "to $target, -j $jobs: output differs from -j 1"
    cmp -s "$work/stderr" "$work/stderr.one" ||
      fail "to $target, -j $jobs: messages differ from -j 1: $(diff "$work/stderr.one" "$work/stderr")"
  done
done
# On a terminal, each picture's progress line follows its messages.
for jobs in 1 4; do
  rm -rf at && mkdir at
  python3 "$source_root/tests/e2e/ptyRun.py" 80 24 bash -c 'exec "$@" 2>&1' progress "$tool" -w 30 -j "$jobs" -o at/ \
    "${batch[@]}" < whole.jpg > "$work/progress$jobs"
done
grep -q "broken.png' is not a picture" "$work/progress1" && grep -q "\[${#batch[@]}/${#batch[@]}\] whole.jpg" "$work/progress1" ||
  fail "no messages or progress on a terminal: $(cat -v "$work/progress1")"
cmp -s "$work/progress1" "$work/progress4" || fail "progress on a terminal, -j 4: $(cat -v "$work/progress4")"

expect_exit 1 "a picture over --max-pixels" "$tool" --max-pixels=1 bw.png
grep -q "2 x 1 pixels, more than the limit of 1 pixels" "$work/stderr" || fail "--max-pixels: $(cat "$work/stderr")"
# An AVIF grid of 2048 tiles: libavif decodes each on its own, about half a
# MiB apiece, more than a limit of as many pixels as the picture leaves room
# for; refused before any tile is decoded.
convert -size 4096x2048 xc:gray40 flat.png
avifenc -j 1 -s 10 --grid 64x32 flat.png tiles.avif > /dev/null
expect_exit 1 "an AVIF of more tiles than its memory holds" timeout 15 "$tool" --max-pixels=8388608 tiles.avif
grep -q "'tiles.avif' needs more memory to decode than its limit allows: it is an AVIF of 2048 tiles" \
  "$work/stderr" || fail "AVIF tiles: $(cat "$work/stderr")"
# The decoders of a run fit the memory available: with a pixel limit no
# decoder's share can hold, one at a time, said once; eight small pictures
# need no such message.
mkdir -p eight && for i in 1 2 3 4 5 6 7 8; do cp red.png "eight/$i.png"; done
expect_exit 0 "-j 8 with a pixel limit beyond the machine" "$tool" -w 1 -H 1 -j 8 --max-pixels=$((1 << 40)) \
  -o eight/ eight/?.png
[ "$(grep -c "pictures at once would need more memory than the .* GiB available; converting 1 at once" \
    "$work/stderr")" -eq 1 ] && [ "$(wc -l < "$work/stderr")" -eq 1 ] ||
  fail "-j 8 beyond the machine's memory: $(cat "$work/stderr")"
[ "$(ls eight/*.txt | wc -l)" -eq 8 ] || fail "-j 8 beyond the machine's memory: not every picture was converted"
expect_exit 0 "-j 8 of small pictures" "$tool" -w 1 -H 1 -j 8 --max-pixels=1000 -o eight/ eight/?.png
[ ! -s "$work/stderr" ] || fail "-j 8 of small pictures: $(cat "$work/stderr")"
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

# Sizes on a terminal: run in pseudo-terminals of given sizes, the art fits
# and keeps the picture's proportions; a size given is taken as asked, and a
# file or a pipe gets the dialog's size. Rows: terminal columns and lines (0 0:
# the terminal tells none), variables, picture, options, art as columns x lines.
pty=(python3 "$source_root/tests/e2e/ptyRun.py")
convert -size 640x480 gradient:white-black landscape.png
convert -size 300x400 gradient:white-black portrait.png
art_size() { tr -d '\r' < "$1" | awk '{ if (length($0) > w) w = length($0) } END { print w "x" NR }'; }
sizes=("80 24|-|landscape.png||62x23" "80 24|-|portrait.png||36x23" "120 60|-|landscape.png||120x45"
       "0 0|COLUMNS=50 LINES=100|landscape.png||50x18" "0 0|COLUMNS=wide|landscape.png||62x23"
       "80 24|-|landscape.png|-w 50|100x37" "80 24|-|landscape.png|-H 10|26x10" "80 24|-|landscape.png|-w 5 -H 3|10x3"
       "80 24|COLUMNS=200 LINES=100|landscape.png||62x23")
for row in "${sizes[@]}"; do
  IFS='|' read -r area variables picture options want <<<"$row"
  [ "$variables" = "-" ] && variables=""
  # shellcheck disable=SC2086
  expect_exit 0 "terminal $area $variables $options" "${pty[@]}" $area env -u COLUMNS -u LINES $variables \
    "$tool" $options "$picture"
  [ "$(art_size "$work/stdout")" = "$want" ] ||
    fail "terminal $area $variables $picture $options: art of $(art_size "$work/stdout"), expected $want"
  ! grep -q $'\x1b' "$work/stdout" || fail "terminal $area: escape codes in plain text"
done
expect_exit 0 "a pipe gets the dialog's size" "$tool" landscape.png
[ "$(art_size "$work/stdout")" = "120x45" ] || fail "a pipe: art of $(art_size "$work/stdout")"
expect_exit 0 "a file from a terminal gets the dialog's size" "${pty[@]}" 80 24 "$tool" -o landscape.txt landscape.png
[ "$(art_size landscape.txt)" = "120x45" ] || fail "a file from a terminal: art of $(art_size landscape.txt)"
expect_exit 0 "several pictures on a terminal" "${pty[@]}" 80 24 "$tool" landscape.png portrait.png
[ "$(tr -d '\r' < "$work/stdout" | grep -c '^==> ')" -eq 2 ] || fail "several on a terminal: $(head -c 300 "$work/stdout")"
! grep -q $'\x1b]11' "$work/stdout" || fail "the terminal was asked its colour with standard input elsewhere"

# Sizes in a pipe or a file: COLUMNS and LINES size it as a terminal's would,
# a size given wins, and --columns counts terminal columns. Rows: variables,
# options, output (- for standard output), art as columns x lines.
pipe_sizes=("COLUMNS=41||-|40x15" "COLUMNS=80 LINES=10||-|26x9" "COLUMNS=80 LINES=10||art.txt|26x9"
            "COLUMNS=wide||-|120x45" "LINES=10||-|120x45" "COLUMNS=80|-w 10|-|20x7" "COLUMNS=80|-H 5|-|14x5"
            "|--columns=40|-|40x15" "|--columns=41|-|40x15" "COLUMNS=200|--columns=41|-|40x15")
for row in "${pipe_sizes[@]}"; do
  IFS='|' read -r variables options output want <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 0 "$variables $options into $output" env $variables "$tool" $options -o "$output" landscape.png
  [ "$output" = - ] || mv "$output" "$work/stdout"
  [ "$(art_size "$work/stdout")" = "$want" ] ||
    fail "$variables $options into $output: art of $(art_size "$work/stdout"), expected $want"
done
# Wide characters take two columns: the art fits a terminal's 80, and COLUMNS.
widest_line() { python3 -c '
import sys, unicodedata
lines = open(sys.argv[1], encoding="utf-8").read().replace("\r", "").split("\n")
print(max(sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line) for line in lines))' "$1"; }
cjk=(--light=漢字かな --dark=日本語)
expect_exit 0 "wide ramp on a terminal" "${pty[@]}" 80 24 env -u COLUMNS "$tool" --style=dialog "${cjk[@]}" landscape.png
[ "$(widest_line "$work/stdout")" = 80 ] || fail "wide ramp on a terminal: $(widest_line "$work/stdout") columns"
expect_exit 0 "wide ramp in 81 columns" env COLUMNS=81 "$tool" "${cjk[@]}" landscape.png
[ "$(widest_line "$work/stdout")" = 80 ] || fail "wide ramp with COLUMNS=81: $(widest_line "$work/stdout") columns"
expect_exit 0 "wide ramp, --columns" "$tool" "${cjk[@]}" --columns=83 landscape.png
[ "$(widest_line "$work/stdout")" = 80 ] || fail "wide ramp, --columns=83: $(widest_line "$work/stdout") columns"
# Sizes that cannot be: refused before anything is read, naming the option.
refusals=("--width=0|--width" "-w -3|--width" "--height=0|--height" "-H abc|--height" "-H 2.5|--height"
          "--columns=0|--columns" "--columns=-1|--columns" "--columns=x|--columns"
          "--columns=3 ${cjk[0]}|--columns=3 is narrower" "--columns=40 -w 20|--columns and --width")
for row in "${refusals[@]}"; do
  IFS='|' read -r options message <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 2 "$options" "$tool" $options landscape.png
  grep -q -- "$message" "$work/stderr" && [ ! -s "$work/stdout" ] || fail "$options: $(cat "$work/stderr")"
done

# The terminal's background: asked when the art goes to the terminal that
# standard input is; dense characters for the bright pixel on a dark one.
# Rows: the terminal's answer, options, the art of black and white in the
# dialog's style.
dark='\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62;22c'
light='\x1b]11;rgb:ffff/ffff/ffff\a\x1b[?62;22c'
backgrounds=("$dark|| #" "$light||# " '\x1b]11;rgb:1e/1e/1e\a\x1b[?62c|| #' '\x1b[?62c||# ' "||# "
             '\x1b]11;rgb:zz\a\x1b[?62c||# ' "$dark|--invert| #" "$dark|--page=light|# " "$light|--page=dark| #"
             "$dark|--page=auto| #" "$dark|--light=ab --dark=XY|Xb" "$dark|--gradient=default|# ")
for row in "${backgrounds[@]}"; do
  IFS='|' read -r answer options want <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 0 "background $answer $options" "${pty[@]}" --answer="$answer" 80 24 "$tool" --style=dialog $options \
    -w 1 -H 1 bw.png
  [ "$(head -c 2 "$work/stdout")" = "$want" ] ||
    fail "background $answer $options: '$(cat -v "$work/stdout")', expected '$want'"
done
# Inside tmux the question goes through its passthrough, and only the
# colour comes back; a terminal that tells nothing leaves it to COLORFGBG.
# Rows: TMUX, COLORFGBG, the answer, the art.
darkOnly='\x1b]11;rgb:0000/0000/0000\x1b\\'
through=("/tmp/tmux-0/default,1,0||$darkOnly| #" "/tmp/tmux-0/default,1,0|0;15|$darkOnly| #"
         "/tmp/tmux-0/default,1,0|15;0|| #" "/tmp/tmux-0/default,1,0|0;15||# " "/tmp/tmux-0/default,1,0|||# "
         "|15;default;0|\x1b[?62c| #" "|15;0|$light|# " "|default;default|\x1b[?62c|# ")
for row in "${through[@]}"; do
  IFS='|' read -r tmux colours answer want <<<"$row"
  expect_exit 0 "background TMUX=$tmux COLORFGBG=$colours answer $answer" \
    env TMUX="$tmux" COLORFGBG="$colours" "${pty[@]}" --answer="$answer" 80 24 "$tool" --style=dialog -w 1 -H 1 bw.png
  [ "$(head -c 2 "$work/stdout")" = "$want" ] ||
    fail "background TMUX=$tmux COLORFGBG=$colours answer $answer: '$(cat -v "$work/stdout")', expected '$want'"
done
expect_exit 0 "html asks nothing" "${pty[@]}" --answer="$dark" 80 24 "$tool" --format=html -w 1 -H 1 bw.png
grep -q "rgb(0,0,0)\|RGB(0,0,0)" "$work/stdout" && ! grep -q $'\x1b]11' "$work/stdout" || fail "html on a terminal: $(cat -v "$work/stdout")"
expect_exit 2 "no png onto a terminal" "${pty[@]}" --tty-stdin 80 24 "$tool" --format=png -w 1 -H 1 bw.png
grep -q "not shown on a terminal" "$work/stderr" && [ ! -s "$work/stdout" ] ||
  fail "png on a terminal: $(cat -v "$work/stdout" "$work/stderr")"
expect_exit 2 "--invert against --page=light" "$tool" --invert --page=light bw.png
expect_exit 2 "an unknown page" "$tool" --page=grey bw.png
grep -q -- "--page is dark, light or auto, not 'grey'" "$work/stderr" || fail "--page=grey: $(cat "$work/stderr")"

# Colour: the escapes' depth from the terminal's variables unless --colors
# says; one escape per change of colour and a reset per line.
colours=("COLORTERM=truecolor TERM=xterm||^[[38;2;255;0;0m&&^[[0m" "COLORTERM=24bit||^[[38;2;255;0;0m&&^[[0m"
         "TERM=xterm-256color||^[[38;5;196m&&^[[0m" "TERM=xterm-direct||^[[38;2;255;0;0m&&^[[0m"
         "TERM=xterm||^[[91m&&^[[0m" "TERM=dumb||^[[91m&&^[[0m"
         "COLORTERM=truecolor|--colors=256|^[[38;5;196m&&^[[0m" "TERM=xterm|--colors=truecolor|^[[38;2;255;0;0m&&^[[0m")
for row in "${colours[@]}"; do
  IFS='|' read -r variables options want <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 0 "ansi with $variables $options" env -u COLORTERM -u TERM $variables "$tool" --format=ansi $options \
    -w 1 -H 1 red.png
  [ "$(cat -v "$work/stdout")" = "$want" ] || fail "ansi with $variables $options: $(cat -v "$work/stdout")"
done
expect_exit 2 "an unknown colour depth" "$tool" --format=ansi --colors=88 red.png
grep -q -- "--colors is 16, 256 or truecolor" "$work/stderr" || fail "--colors=88: $(cat "$work/stderr")"

# The format follows the output file's extension unless --format says.
formats=("page.html||<html>" "page.HTM||<html>" "art.ans||ESC" "art.txt||&&" "art.out||&&" "page.html|--format=text|&&"
         "art.txt|--format=ansi|ESC" "art.PNG||"$'\x89'"PNG")
for row in "${formats[@]}"; do
  IFS='|' read -r output options want <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 0 "output $output $options" "$tool" $options -w 1 -H 1 -o "$output" red.png
  got="$(head -c 6 "$output" | sed 's/\x1b/ESC/')"
  [ "${got#"$want"}" != "$got" ] || fail "output $output $options begins '$got', not '$want'"
  rm -f "$output"
done
# A picture of the text: its size from the grid and the cells, the page's
# colours, and never onto a terminal.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
expect_exit 0 "png by its extension" "$tool" -w 2 -H 1 -o art.png bw.png
[ "$(head -c 4 art.png | tail -c 3)" = PNG ] && [ "$(png_size art.png)" = 32x16 ] || fail "png: $(png_size art.png)"
expect_exit 0 "png with --cell-size" "$tool" -w 2 -H 3 --cell-size=5x7 --format=png -o art.out bw.png
[ "$(png_size art.out)" = 20x21 ] || fail "png --cell-size=5x7: $(png_size art.out)"
# Black gives '#' and white a blank on a light page, the other way round on
# a dark one: the mean of each half, 0 black to 1 white.
halves() { convert "$1" -crop 2x1@ +repage -format '%[fx:mean>0.99?1:mean<0.01?0:0.5] ' info:; }
[ "$(halves art.png)" = "0.5 1 " ] || fail "png on a light page: $(halves art.png)"
expect_exit 0 "png on a dark page" "$tool" --page=dark -w 2 -H 1 -o dark.png bw.png
[ "$(halves dark.png)" = "0 0.5 " ] || fail "png on a dark page: $(halves dark.png)"
for size in 0x16 8 8x 8x513 axb; do
  expect_exit 2 "--cell-size=$size" "$tool" --cell-size="$size" -o refused.png red.png
  grep -q -- "--cell-size needs" "$work/stderr" && [ ! -e refused.png ] || fail "--cell-size=$size: $(cat "$work/stderr")"
done
expect_exit 1 "a png too large" "$tool" -w 4200 -H 1 -o huge.png red.png
grep -q "more than 65535 pixels on a side" "$work/stderr" && [ ! -e huge.png ] || fail "a png too large: $(cat "$work/stderr")"
expect_exit 1 "a png to a full disk" "$tool" -o /dev/full -f png red.png
expect_exit 2 "several pngs to standard output" "$tool" -f png red.png bw.png
grep -q "give a folder with -o" "$work/stderr" && [ ! -s "$work/stdout" ] || fail "several pngs: $(cat "$work/stderr")"
mkdir pictures
expect_exit 0 "several pngs into a folder" "$tool" -f png -o pictures red.png bw.png
[ -s pictures/red.png ] && [ -s pictures/bw.png ] || fail "pngs into a folder: $(ls pictures)"
mkdir coloured
expect_exit 0 "ansi into a folder" "$tool" --format=ansi -w 1 -H 1 -o coloured bw.png red.png
[ -f coloured/bw.ans ] && [ -f coloured/red.ans ] || fail "ansi into a folder: $(ls coloured)"

# Ramps turned around, and presets by name.
expect_exit 0 "--invert" "$tool" --invert -w 1 -H 1 bw.png
[ "$(head -c 2 "$work/stdout")" = " #" ] || fail "--invert: '$(cat "$work/stdout")'"
expect_exit 0 "a preset by name" "$tool" --gradient=blocks -w 1 -H 1 bw.png
[ "$(head -c 4 "$work/stdout")" = "█ " ] || fail "--gradient=blocks: '$(cat "$work/stdout")'"
expect_exit 0 "a preset turned around" "$tool" --gradient=blocks --invert -w 1 -H 1 bw.png
[ "$(head -c 4 "$work/stdout")" = " █" ] || fail "--gradient=blocks --invert: '$(cat "$work/stdout")'"
expect_exit 2 "a preset that does not exist" "$tool" --gradient=nosuch bw.png
grep -q "'nosuch' is neither a gradient file nor a preset" "$work/stderr" || fail "--gradient=nosuch: $(cat "$work/stderr")"
printf '#GRADIENT_FILE\nab\nXY' > blocks
expect_exit 0 "a file wins over a preset of its name" "$tool" --gradient=blocks -w 1 -H 1 bw.png
[ "$(head -c 2 "$work/stdout")" = "Xb" ] || fail "--gradient=blocks with a file 'blocks': '$(cat "$work/stdout")'"
rm blocks
# Every shipped preset is listed with a sample line of 48 characters: a line
# end at the end of a preset file would slip into its dark ramp.
expect_exit 0 "--list-gradients" "$tool" --list-gradients
shipped="$(cd "$source_root/data/gradients" && ls -- *.grd | sed 's/\.grd$//')"
[ "$(cut -d' ' -f1 "$work/stdout")" = "$shipped" ] || fail "--list-gradients names: $(cat "$work/stdout")"
python3 - "$work/stdout" <<'PY' || fail "--list-gradients samples: $(cat "$work/stdout")"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
names = [line.split(" ", 1)[0] for line in lines]
column = max(map(len, names)) + 2
sys.exit(not lines or any(len(line) != column + 48 for line in lines))
PY

# Standard input, in every format the decoder reads, gives what the file gives.
for format in png jpg gif bmp ppm pgm pcx tiff ico xpm tga; do
  convert -size 5x3 gradient:red-blue "stdin.$format"
done
python3 - <<'PY'
import struct
ico = open("stdin.ico", "rb").read()
open("stdin.cur", "wb").write(ico[:2] + b"\2" + ico[3:])
def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
body = b"ACON" + chunk(b"anih", struct.pack("<9I", 36, 1, 1, 0, 0, 0, 0, 10, 1)) + chunk(b"LIST", b"fram" + chunk(b"icon", ico))
open("stdin.ani", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
for picture in stdin.*; do
  expect_exit 0 "$picture by name" "$tool" -w 3 -H 2 "$picture"
  mv "$work/stdout" "$work/byName"
  expect_exit 0 "$picture from standard input" "$tool" -w 3 -H 2 - < "$picture"
  [ -s "$work/stdout" ] && cmp -s "$work/stdout" "$work/byName" || fail "$picture from standard input differs"
done
expect_exit 1 "an empty standard input" "$tool" - < /dev/null
grep -q "'standard input' is empty" "$work/stderr" || fail "empty standard input: $(cat "$work/stderr")"
expect_exit 2 "standard input twice" "$tool" - - < bw.png
expect_exit 2 "standard input on a terminal" "${pty[@]}" --tty-stdin 80 24 "$tool" -
grep -q "Standard input is a terminal" "$work/stderr" || fail "standard input on a terminal: $(cat "$work/stderr")"
mkdir piped
expect_exit 0 "standard input into a folder" "$tool" -w 1 -H 1 -o piped/ - < bw.png
[ -f piped/stdin.txt ] || fail "standard input into a folder: $(ls piped)"
# The copy of standard input goes with the program, also when it is stopped.
mkdir private
{ sleep 5; } | TMPDIR="$work/private" "$tool" - 2>/dev/null &
copying=$!
for _ in $(seq 50); do [ -n "$(ls private)" ] && break; sleep 0.1; done
[ -n "$(ls private)" ] || fail "no copy of standard input while it is read"
kill -TERM "$copying"
wait "$copying" 2>/dev/null
[ -z "$(ls private)" ] || fail "a stopped program left its copy of standard input: $(ls private)"

# Headers never carry a name's control characters to the terminal.
cp bw.png "$(printf 'a\033[2Jb.png')"
expect_exit 0 "a header of a name with an escape" "$tool" -w 1 -H 1 "$(printf 'a\033[2Jb.png')" red.png
grep -qF '==> a^[[2Jb.png <==' "$work/stdout" || fail "header: $(cat -v "$work/stdout")"

# Automatic levels: a dull picture's art runs along both ramps from end to
# end; each picture's cutoffs, passed by hand, give the same art; cutoffs
# given win. Pictures: low contrast, a normal one, one already full range.
convert -size 200x100 gradient:'rgb(100,100,100)-rgb(150,150,150)' dull.png
convert -size 200x100 plasma:fractal -seed 5 -blur 0x2 normal.png
convert -size 200x100 gradient:white-black full.png
for picture in dull.png normal.png full.png; do
  expect_exit 0 "--auto-levels on $picture" "$tool" --auto-levels -w 30 "$picture"
  levels="$(sed -n "s/^tessarine-convert: '$picture': \(--lower=[0-9]* --median=[0-9]* --upper=[0-9]*\)$/\1/p" "$work/stderr")"
  [ -n "$levels" ] && [ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "--auto-levels on $picture said: $(cat "$work/stderr")"
  mv "$work/stdout" "$work/automatic"
  # shellcheck disable=SC2086
  expect_exit 0 "$picture with $levels" "$tool" $levels -w 30 "$picture"
  cmp -s "$work/stdout" "$work/automatic" || fail "$picture: $levels by hand gives other art than --auto-levels"
done
# As many lines as the picture has grey levels, so that every level shows.
expect_exit 0 "--auto-levels on a dull picture" "$tool" --auto-levels -w 30 -H 60 dull.png
for character in '#' '$' '*' ' '; do
  grep -qF -- "$character" "$work/stdout" || fail "--auto-levels: no '$character' in the dull picture's art"
done
expect_exit 0 "a dull picture without" "$tool" -w 30 -H 60 dull.png
! grep -qF '#' "$work/stdout" || fail "the dull picture reaches the dark ramp's end even without --auto-levels"
expect_exit 0 "a cutoff given wins" "$tool" --auto-levels --lower=120 -w 30 dull.png
grep -q -- "'dull.png': --lower=120 --median=12[1-9] --upper=1[2-4][0-9]$" "$work/stderr" || fail "--lower=120: $(cat "$work/stderr")"
expect_exit 2 "cutoffs given that leave no room" "$tool" --auto-levels --median=0 dull.png
grep -q "leave no room" "$work/stderr" || fail "--auto-levels --median=0: $(cat "$work/stderr")"

# The command line itself: one line for an option it does not know, value
# placeholders that say what goes there, and --colours as --colors.
# An unknown long option gets the nearest known one, when one is near. With
# no picture left, a picture taken as an option's value is named as such.
options=("bw.png --colour=16|unknown option '--colour' (did you mean --colors?)"
         "bw.png --widht=3|unknown option '--widht' (did you mean --width?)"
         "bw.png --zoom|unknown option '--zoom'" "bw.png -x|unknown option '-x'"
         "bw.png --width|option '--width' requires a value"
         "-w bw.png|option '-w' requires a value: 'bw.png' was taken as its value, which leaves no picture"
         "--frame -|option '--frame' requires a value: '-' was taken as its value, which leaves no picture"
         "-w 10|no picture given" "-o bw.txt|no picture given"
         "bw.png --é|unknown option '--é'" "bw.png --=x|unknown option '--=x'")
for row in "${options[@]}"; do
  IFS='|' read -r arguments message <<<"$row"
  # shellcheck disable=SC2086
  expect_exit 2 "$arguments" "$tool" $arguments
  [ "$(cat "$work/stderr")" = "tessarine-convert: $message; --help shows how to use the converter." ] ||
    fail "$arguments: $(cat "$work/stderr")"
done
expect_exit 0 "--colours" "$tool" --format=ansi --colours=256 -w 1 -H 1 red.png
[ "$(cat -v "$work/stdout")" = "^[[38;5;196m&&^[[0m" ] || fail "--colours=256: $(cat -v "$work/stdout")"
expect_exit 0 "--help" "$tool" --help
! grep -q "<str>" "$work/stdout" && grep -q -- "--width=<N>" "$work/stdout" && grep -q -- "-g, --gradient=<NAME|FILE>" "$work/stdout" ||
  fail "--help placeholders: $(head -n 3 "$work/stdout")"

# --help fits 80 columns through a pipe and on a terminal of 80, in English
# and in German, and takes a wider terminal's width; columns as a terminal
# counts them, not bytes.
widest_line() { LC_ALL=C.UTF-8 wc -L | tr -d ' '; }
for language in C.UTF-8 de_DE.UTF-8; do
  piped="$(LC_ALL=$language "$tool" --help | widest_line)"
  on80="$(python3 "$source_root/tests/e2e/ptyRun.py" 80 24 env LC_ALL=$language "$tool" --help | widest_line)"
  on120="$(python3 "$source_root/tests/e2e/ptyRun.py" 120 24 env LC_ALL=$language "$tool" --help | widest_line)"
  [ "$piped" -le 80 ] && [ "$on80" -le 80 ] && [ "$on120" -gt 80 ] && [ "$on120" -le 120 ] ||
    fail "--help under $language: widest line $piped columns through a pipe, $on80 on 80 columns, $on120 on 120"
done

# Every example of the manual page runs as written.
mkdir manpage
cp landscape.png manpage/picture.png; convert landscape.png manpage/picture.jpg; cp bw.png red.png manpage/
while IFS= read -r example; do
  (cd manpage && PATH="$(dirname "$tool"):$PATH" bash -c "set -o pipefail; $example" </dev/null >/dev/null 2>"$work/stderr") ||
    fail "manual page example fails: $example: $(cat "$work/stderr")"
done < <(awk '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0 } inside' "$source_root/docs/man/tessarine-convert.1" |
         sed 's/\\-/-/g')
[ -f manpage/picture.txt ] && [ -f manpage/page.html ] && [ -f manpage/out/red.txt ] || fail "manual page examples wrote: $(ls -R manpage)"

# The README's command-line section: the sample's output is the real one, and
# every example runs as written.
readme="$source_root/README.md"
mkdir -p readme/docs
cp "$source_root/docs/sample.png" readme/docs/
convert readme/docs/sample.png readme/photo.jpg
cp bw.png readme/a.png; cp red.png readme/b.png
section="$(awk '/^## On the command line/ { inside = 1; next } /^## / { inside = 0 } inside' "$readme")"
samples=0
while IFS= read -r -d '' shown; do
  command="$(head -n 1 <<<"$shown")"
  (cd readme && PATH="$(dirname "$tool"):$PATH" bash -c "${command#\$ }" </dev/null | tr -d '\r') > readme.out
  [ "$(cat readme.out)" = "$(tail -n +2 <<<"$shown")" ] || fail "the README's sample of '$command' is not the real one: $(cat readme.out)"
  samples=$((samples + 1))
done < <(awk '/^    \$ / { inside = 1 } inside && /^$/ { inside = 0; printf "%c", 0 } inside { print substr($0, 5) }' <<<"$section")
[ "$samples" -ge 2 ] || fail "the README shows $samples samples of the two styles"
while IFS= read -r example; do
  (cd readme && PATH="$(dirname "$tool"):$PATH" bash -c "set -o pipefail; $example" </dev/null >/dev/null 2>"$work/stderr") ||
    fail "README example fails: $example: $(cat "$work/stderr")"
done < <(grep -E '^    (tessarine-convert|cat|mkdir) ' <<<"$section")
[ -f readme/photo.txt ] && grep -q $'\x1b\\[38;5;' readme/photo.ans && [ -f readme/page.html ] && [ -f readme/art/a.txt ] || fail "README examples wrote: $(ls -R readme)"

# Across machines: the README's GNU parallel command line against this
# machine alone (-S :) converts a folder tree as runs of one picture with
# -j 1 do, and a picture that fails leaves one line naming it and no art.
parallel_line="$(grep -E '^    find .*\| parallel ' "$readme" | sed -e 's/^    //' -e 's/ -S [^ ]* / -S : /')"
[ -n "$parallel_line" ] || fail "no GNU parallel command line in the README"
mkdir -p tree/photos/2024 "tree/photos/old ones" parallel-home
touch parallel-home/will-cite
convert landscape.png tree/photos/2024/landscape.jpg
convert portrait.png "tree/photos/old ones/a portrait.jpg"
convert dull.png tree/photos/dull.jpg
cp broken.png tree/photos/broken.jpg
(cd tree && PATH="$(dirname "$tool"):$PATH" PARALLEL_HOME="$work/parallel-home" bash -c "$parallel_line" \
   >"$work/stdout" 2>"$work/stderr")
status=$?
grep -v "^parallel: Warning: --transferfile ignored as there are no remote" "$work/stderr" > "$work/messages"
[ "$status" -eq 1 ] && [ "$(cat "$work/messages")" = \
  "tessarine-convert: './photos/broken.jpg' is not a picture in any format this program reads." ] ||
  fail "parallel: status $status, messages: $(cat "$work/stderr")"
[ ! -e tree/photos/broken.txt ] || fail "parallel: art for the broken picture"
reference="${parallel_line#*--cleanup }"
reference="${reference/tessarine-convert/tessarine-convert -j 1}"
reference="${reference//\{.\}.txt/\"\$1\"}"
reference="${reference//\{\}/\"\$2\"}"
while IFS= read -r picture; do
  PATH="$(dirname "$tool"):$PATH" bash -c "$reference" reference "$work/one.txt" "$picture" 2>/dev/null
  [ -s "${picture%.jpg}.txt" ] && cmp -s "${picture%.jpg}.txt" "$work/one.txt" ||
    fail "parallel: the art of '$picture' differs from a run of its own"
done < <(find tree -name '*.jpg' ! -name broken.jpg)

# The fine style: chosen by --style, never the default into a file or pipe;
# a drawing on white keeps its paper blank; in ansi two colours a cell.
convert -size 64x32 xc:white -fill black -draw "rectangle 24,4 40,28" drawing.png
expect_exit 0 "the default style into a pipe" "$tool" -w 16 drawing.png
mv "$work/stdout" "$work/defaultStyle"
expect_exit 0 "--style=dialog" "$tool" --style=dialog -w 16 drawing.png
cmp -s "$work/stdout" "$work/defaultStyle" || fail "--style=dialog differs from the default into a pipe"
expect_exit 0 "--style=fine" "$tool" --style=fine -w 16 drawing.png
python3 - "$work/stdout" <<'PY' || fail "--style=fine on a drawing: $(cat -A "$work/stdout")"
import sys
lines = open(sys.argv[1], "rb").read().decode("utf-8").split("\n")
art, end = lines[:-1], lines[-1]
ok = end == "" and len(art) == 8 and all(len(line) == 32 for line in art)
ok = ok and all(line[:8].strip() == "" and line[-8:].strip() == "" for line in art)  # the paper
ok = ok and all(line[14:18].strip() != "" for line in art[1:-1])                     # the square
sys.exit(not ok)
PY
for symbols in ascii blocks braille all; do
  for dither in none ordered diffusion; do
    expect_exit 0 "--symbols=$symbols --dither=$dither" "$tool" --style=fine --symbols="$symbols" --dither="$dither" \
      -w 16 drawing.png
    [ "$(wc -l < "$work/stdout")" -eq 8 ] || fail "--symbols=$symbols --dither=$dither: $(cat "$work/stdout")"
  done
done
expect_exit 0 "--style=fine in ansi" "$tool" --style=fine --format=ansi --colors=truecolor --symbols=blocks -w 16 \
  drawing.png
grep -q $'\x1b\\[48;2;255;255;255m' "$work/stdout" || fail "--style=fine in ansi sets no paper colour: $(cat -v "$work/stdout")"
[ "$(grep -c $'\x1b\\[0m$' "$work/stdout")" -eq 8 ] || fail "--style=fine in ansi: lines not reset: $(cat -v "$work/stdout")"
expect_exit 0 "--style=fine --gradient" "$tool" --style=fine --light=" .:" --dark="#+" -w 16 drawing.png
[ -z "$(tr -d ' .:#+\n' < "$work/stdout")" ] || fail "--style=fine left its ramp: $(cat "$work/stdout")"
for refused in --style=pretty --symbols=emoji --dither=some; do
  expect_exit 2 "$refused" "$tool" "$refused" drawing.png
  grep -q -- "${refused%%=*}" "$work/stderr" || fail "$refused: $(cat "$work/stderr")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all command-line checks passed"
