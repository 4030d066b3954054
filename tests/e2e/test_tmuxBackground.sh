#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter inside a real tmux, itself inside a terminal that tells its
# background colour: the question reaches that terminal through tmux's
# passthrough when tmux allows it, and COLORFGBG decides when it does not.
#   bash test_tmuxBackground.sh <path of the built tessarine program>
set -uo pipefail
program="${1:-}"
converter="$(cd "$(dirname "$program")" && pwd)/tessarine-convert"
[ -x "$converter" ] || { echo "FAIL: no converter beside '$program'" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v tmux >/dev/null || { echo "FAIL: tmux is missing; 'bash scripts/setup.sh test' installs it" >&2; exit 1; }
command -v convert >/dev/null || { echo "FAIL: ImageMagick is missing; 'bash scripts/setup.sh test' installs it" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-tmux.XXXXXX")"
# A tmux server of this test's own, in its own folder, gone at the end.
export TMUX_TMPDIR="$work" TERM=xterm-256color
unset TMUX COLORFGBG
cleanup() {
  tmux -L background kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work" || exit 1
convert -size 1x1 xc:black -size 1x1 xc:white +append bw.png

# Rows: allow-passthrough, the outer terminal's background, COLORFGBG inside,
# the art of black and white as the pane shows it (" #" for a dark
# background; tmux leaves out the space that ends "# ").
rows=("on|rgb:0000/0000/0000|| #" "on|rgb:ffff/ffff/ffff|15;0|#" "off|rgb:0000/0000/0000|15;0| #"
      "off|rgb:0000/0000/0000||#")
for row in "${rows[@]}"; do
  IFS='|' read -r passthrough colour colours want <<<"$row"
  what="allow-passthrough $passthrough, background $colour, COLORFGBG '$colours'"
  printf 'set -g allow-passthrough %s\n' "$passthrough" >tmux.conf
  rm -f art.txt status
  # The art goes to the pane, as only art for the terminal makes the
  # converter ask; the pane's first line is read back from tmux.
  printf '#!/bin/sh\nCOLORFGBG="%s" "%s" --style=dialog -w 1 -H 1 bw.png 2>err.txt\necho $? >status\n%s\n' \
    "$colours" "$converter" 'tmux capture-pane -p -S 0 -E 0 >art.txt' >inside.sh
  python3 "$here/fixtures/outerTerminal.py" "$colour" tmux -L background -f tmux.conf new-session "sh $work/inside.sh" \
    >/dev/null || fail "$what: tmux did not run the converter"
  tmux -L background kill-server 2>/dev/null
  [ "$(cat status 2>/dev/null)" = 0 ] || fail "$what: the converter failed: $(cat err.txt 2>/dev/null)"
  [ "$(cat art.txt 2>/dev/null)" = "$want" ] || fail "$what: the pane shows '$(cat art.txt 2>/dev/null)', expected '$want'"
done
echo OK
