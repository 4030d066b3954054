#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tessarine-view as a user starts it, on its own virtual display: a second
# viewer of a file hands it over to the first (one window, the new content),
# a file it cannot show is refused with a message naming it, and wrong
# arguments are a usage error.
#   bash test_viewer.sh <path of the built tessarine program>
set -uo pipefail
unset DISPLAY
program="${1:-}"
viewer="$(cd "$(dirname "$program")" && pwd)/tessarine-view"
[ -x "$viewer" ] || { echo "FAIL: no tessarine-view beside '$program'" >&2; exit 2; }
for tool in Xvfb openbox xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is missing; 'bash scripts/setup.sh test' installs it" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-view.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() { # seconds, what, command...
  local deadline=$((SECONDS + $1)) what="$2"; shift 2
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || fail "gave up waiting for $what"; sleep 0.1; done
}

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 "Xvfb" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")" GDK_BACKEND=x11 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_for 20 "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

windows() { xdotool search --name "^$1 - " 2>/dev/null | wc -l; }

# --- Hand-over -----------------------------------------------------------------
cd "$work"
printf '####\r\n#  #\r\n####\r\n' >art.txt
"$viewer" art.txt 2>"$work/first.err" &
first=$!
pids+=($first)
wait_for 20 "the first window" sh -c '[ "$(xdotool search --name "^art.txt - " | wc -l)" = 1 ]'
sleep 1
window="$(xdotool search --name '^art.txt - ' | head -n 1)"
import -window "$window" before.png
printf '....\r\n.  .\r\n....\r\n' >new.txt && mv new.txt art.txt # replaced, as the converter does
# The same file by another name: a link, from another folder.
mkdir elsewhere && ln -s ../art.txt elsewhere/link.txt
(cd elsewhere && timeout 20 "$viewer" link.txt) || fail "the second viewer did not hand over (exit status $?)"
kill -0 "$first" 2>/dev/null || fail "the first viewer ended"
sleep 1
[ "$(windows art.txt)" = 1 ] && [ "$(windows link.txt)" = 0 ] || fail "a second window opened"
import -window "$window" after.png
[ "$(compare -metric AE before.png after.png null: 2>&1)" != 0 ] || fail "the first window still shows the old art"

# --- Zoom keys -------------------------------------------------------------------
# Each press zooms one step, whether the window's key hook or its menu takes
# the key: a step out, then in and out again, shows the same picture for
# every key that zooms in.
printf '#RP&$\n*+~-.\n' >zoom.txt
"$viewer" zoom.txt &
pids+=($!)
wait_for 20 "the zoom window" sh -c '[ "$(xdotool search --name "^zoom.txt - " | wc -l)" = 1 ]'
window="$(xdotool search --name '^zoom.txt - ' | head -n 1)"
xdotool windowactivate --sync "$window"
sleep 0.5
press() { xdotool key --clearmodifiers "$1"; sleep 0.4; }
press ctrl+minus
import -window "$window" smaller.png
for key in ctrl+plus ctrl+equal ctrl+KP_Add; do
  press "$key"
  import -window "$window" larger.png
  press ctrl+minus
  import -window "$window" again.png
  [ "$(compare -metric AE smaller.png larger.png null: 2>&1)" != 0 ] || fail "$key did not zoom in"
  [ "$(compare -metric AE smaller.png again.png null: 2>&1)" = 0 ] || fail "$key and Ctrl - are not one step each"
done

# --- Refusals --------------------------------------------------------------------
printf 'PNG\0\0\0' >binary.txt
mkfifo fifo.txt
for file in missing.txt binary.txt fifo.txt; do
  timeout 20 "$viewer" "$file" 2>refused.err &
  refused=$!
  wait_for 15 "the message about $file" sh -c '[ "$(xdotool search --name "^Tessarine Viewer$" | wc -l)" -ge 1 ]'
  box="$(xdotool search --name '^Tessarine Viewer$' | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 15)) click 1 # its OK button, along the bottom
  wait "$refused"
  status=$?
  [ "$status" = 1 ] || fail "$file: exit status $status, not 1"
  grep -q "'$file'" refused.err || fail "$file: the message does not name it: $(cat refused.err)"
done

"$viewer" >/dev/null 2>usage.err && fail "no file given was taken"
grep -q "usage: tessarine-view FILE" usage.err || fail "no usage: $(cat usage.err)"
"$viewer" a b 2>/dev/null; [ $? = 2 ] || fail "two files are not a usage error"
echo OK
