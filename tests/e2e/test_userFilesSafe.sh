#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the converter must never do to the user's files and terminal: write
# over one of its own pictures, leave a half-written file behind when it is
# stopped, or let a file name's control characters reach the terminal.
# Usage: test_userFilesSafe.sh <path of the built tessarine program>
set -u
tool="$(cd "$(dirname "$1")" && pwd)/tessarine-convert"
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
pty="$source_root/tests/e2e/ptyRun.py"
work="$(mktemp -d /tmp/tessarine-safe-XXXXXX)"
trap 'umount "$work/fat" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

convert -size 6x4 gradient:black-white pic.png
convert -size 5x5 xc:gray pic2.png

# ----------------------------------------------------------------------------
# An output that is one of the pictures stops the run before anything is
# written, and the picture stays byte for byte.
# ----------------------------------------------------------------------------
# Each row: description | set-up commands | converter arguments
while IFS='|' read -r what setup arguments; do
  rm -rf case && mkdir case && cp pic.png pic2.png case/ && cd case || exit 1
  eval "$setup"
  before="$(sha256sum pic.png pic2.png)"
  listing="$(ls -A | sort)"
  eval "\"\$tool\" $arguments" >stdout 2>stderr
  code=$?
  [ "$code" -eq 2 ] || fail "$what: exit code $code, expected 2; stderr: $(cat stderr)"
  grep -qE "would overwrite the picture|Standard output is the picture" stderr || fail "$what: message: $(cat stderr)"
  [ "$(sha256sum pic.png pic2.png)" = "$before" ] || fail "$what: a picture was changed"
  [ "$(ls -A | grep -v '^std' | sort)" = "$(grep -v '^std' <<<"$listing")" ] ||
    fail "$what: files appeared: $(ls -A)"
  [ ! -s stdout ] || fail "$what: art was written"
  cd "$work" || exit 1
done <<'EOF'
the same name|:|-w 4 -o pic.png pic.png
the same file through ./|:|-w 4 -o ./pic.png pic.png
through a folder's ..|mkdir sub|-w 4 -o sub/../pic.png pic.png
a symbolic link to the picture|ln -s pic2.png art.txt|-w 4 -o art.txt pic2.png
a chain of links to the picture|ln -s pic.png one; ln -s one two.txt|-w 4 -o two.txt pic.png
a hard link to the picture|ln pic.png hard.txt|-w 4 -o hard.txt pic.png
a folder where a picture has the output's name|cp pic.png shot.txt|-w 4 -o ./ shot.txt pic2.png
one picture's output is another's input|:|-w 4 -o ./ pic2.png pic.txt
a dangling link that leads to a picture of the batch|ln -s pic.txt out.txt|-w 4 -o ./ out.txt pic2.png
standard output appended to the picture|:|-w 4 pic.png >> pic.png
standard output opened on the picture to read and write|:|-w 4 -o - pic.png 1<> pic.png
standard input's picture opened as standard output|:|-w 4 - < pic.png 1<> pic.png
EOF

# Standard output and standard input that are no picture of the run.
cp pic.png in.png
"$tool" -w 4 - < in.png > /dev/null 2>stderr || fail "standard input: $(cat stderr)"
"$tool" -w 4 -o - in.png > /dev/null 2>stderr || fail "standard output: $(cat stderr)"

# ----------------------------------------------------------------------------
# Stopped while writing: the old file stays whole and no other name appears.
# ----------------------------------------------------------------------------
convert -size 1200x900 plasma:fractal -seed 7 big.png 2>/dev/null || convert -size 1200x900 gradient:red-blue big.png
for signal in INT TERM HUP KILL; do
  rm -rf stop && mkdir stop
  printf 'old art\n' > stop/art.txt
  "$tool" -w 3000 -H 3000 -o stop/art.txt big.png 2>/dev/null &
  running=$!
  sleep 0.8
  kill -s "$signal" "$running" 2>/dev/null
  wait "$running" 2>/dev/null
  names="$(ls -A stop)"
  [ "$names" = "art.txt" ] || fail "SIG$signal left: $names"
  content="$(cat stop/art.txt)"
  if [ "$content" != "old art" ]; then
    # Finished before the signal: then the whole new art is there.
    [ "$(wc -l < stop/art.txt)" -eq 3000 ] || fail "SIG$signal: the file is neither old nor whole"
  fi
done

# ----------------------------------------------------------------------------
# File names are shown, never obeyed: no control character of a name reaches
# the terminal, in messages, headers or the progress line.
# ----------------------------------------------------------------------------
evil="$(printf 'evil\033]0;PWNED\007\033[2J\r\n.png')"
shown='evil^[]0;PWNED^G^[[2J^M^J.png'
cp pic.png "$evil"
printf 'not a picture' > "$(printf 'bad\033[2J.png')"
mkdir -p names
export tool evil
# Each row: description | converter arguments (after the tool)
while IFS='|' read -r what arguments; do
  out="$(arguments="$arguments" python3 "$pty" 80 24 bash -c 'eval "\"\$tool\" $arguments" 2>&1')"
  if grep -q $'\007\|\033\]0;\|\033\[2J' <<<"$out"; then
    fail "$what: a raw control character reached the terminal: $(cat -v <<<"$out" | head -c 400)"
  fi
  grep -qF -- "$shown" <<<"$(tr -d '\r' <<<"$out")" || grep -qF 'bad^[[2J.png' <<<"$out" ||
    fail "$what: the name is not shown escaped: $(cat -v <<<"$out" | head -c 400)"
done <<'EOF'
a missing picture|-w 2 "missing-$evil"
a damaged picture|-w 2 "$(printf 'bad\033[2J.png')"
a header in a batch|-w 2 "$evil" pic.png
the progress line of a batch into a folder|-j 1 -w 2 -o names/ "$evil" pic.png
a batch with a damaged one at once|-j 2 -w 2 -o names/ "$(printf 'bad\033[2J.png')" "$evil"
EOF

# ----------------------------------------------------------------------------
# A FAT volume (through FUSE, as a memory stick is often mounted): it keeps
# no modes, and takes names that differ only in case as one file. Only where
# this machine lets the test mount one.
# ----------------------------------------------------------------------------
if command -v fusefat >/dev/null && command -v mkfs.fat >/dev/null && [ -w /dev/fuse ] &&
   truncate -s 16M fat.img && mkfs.fat fat.img >/dev/null && mkdir fat && fusefat -o rw+ fat.img fat 2>/dev/null &&
   mountpoint -q fat; then
  cp pic.png fat/pic.png
  "$tool" -w 4 -o fat/art.txt pic.png 2>stderr || fail "FAT: no output was written: $(cat stderr)"
  [ -s fat/art.txt ] || fail "FAT: the output is empty"
  "$tool" -w 4 -o fat/PIC.PNG fat/pic.png 2>stderr
  code=$?
  [ "$code" -eq 2 ] && grep -q "would overwrite the picture" stderr || fail "FAT: PIC.PNG for pic.png: $code, $(cat stderr)"
  cmp -s fat/pic.png pic.png || fail "FAT: the picture was changed"
  mkdir cases && cp pic.png cases/Shot.png && cp pic.png cases/shot.png && mkdir fat/out
  "$tool" -w 4 -o fat/out/ cases/Shot.png cases/shot.png 2>stderr
  code=$?
  [ "$code" -eq 2 ] && grep -q "would both be written" stderr || fail "FAT: Shot.png and shot.png: $code, $(cat stderr)"
  [ -z "$(ls -A fat/out)" ] || fail "FAT: written: $(ls -A fat/out)"
  "$tool" -w 4 -o cases/ cases/Shot.png cases/shot.png 2>stderr || fail "a volume that tells case apart: $(cat stderr)"
  [ -s cases/Shot.txt ] && [ -s cases/shot.txt ] || fail "a volume that tells case apart: $(ls cases)"
  umount fat
else
  echo "no FAT volume can be mounted here: its checks are left out"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all user-file safety checks passed"
