#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's first command as a newcomer runs it in a fresh copy of the
# sources: scripts/run.sh must build every program, decoder and catalogue,
# start the dialog, and leave the sources as they were, config.ini included.
#
#   bash test_runScript.sh
#
# TESSARINE_E2E_KEEP=1 keeps the work folder also after a pass.
set -uo pipefail
unset DISPLAY WAYLAND_DISPLAY

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is missing; install the test packages (scripts/setup.sh test)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-run.XXXXXX")"
copy="$work/sources"
xvfb_pid="" wm_pid="" script_pid=""
cleanup() {
  for pid in "$script_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ "${passed:-0}" = 1 ] && [ "${TESSARINE_E2E_KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "  work folder kept: $work" >&2; exit 1; }
wait_for() { # seconds, what, command...
  local deadline=$((SECONDS + $1)) what="$2"; shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "gave up after waiting for $what"
    sleep 0.1
  done
}
# Every file of the copy but the ones run.sh may make, with its contents.
sources_listing() { (cd "$copy" && find . -path ./build-run -prune -o -type f -print0 | sort -z | xargs -0 sha1sum); }

# The sources as a fresh clone has them: no build folders, nothing untracked
# that the tests made.
mkdir -p "$copy"
tar -C "$repo" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$copy" -xf - || fail "the sources could not be copied"
sources_listing >"$work/before" || fail "the sources could not be listed"

echo "== building with scripts/run.sh, without a display"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
bash "$copy/scripts/run.sh" >"$work/build.log" 2>&1
status=$?
[ "$status" = 1 ] || { tail -n 20 "$work/build.log" >&2; fail "run.sh without a display ended with $status, not 1"; }
grep -q 'No display found' "$work/build.log" || fail "run.sh did not say that it found no display"

made="$copy/build-run"
missing=""
for file in src/tessarine src/tessarine-convert src/tessarine-view src/tessarine-decode src/tessarine-decode-grid \
            share/locale/de/LC_MESSAGES/tessarine.mo share/locale/fr/LC_MESSAGES/tessarine.mo \
            share/locale/es/LC_MESSAGES/tessarine.mo share/tessarine/gradients/blocks.grd; do
  [ -s "$made/$file" ] || missing+=" $file"
done
[ -z "$missing" ] || fail "the default target did not make:$missing"
echo "made: $(cd "$made" && find src -maxdepth 1 -type f -perm -u+x -name 'tessarine*' | sort | tr '\n' ' ')"
echo "      $(cd "$made" && find share/locale -name '*.mo' | sort | tr '\n' ' ')"

# The catalogues are found where the programs look for them.
german="$(LC_ALL=de_DE.UTF-8 LANGUAGE= "$made/src/tessarine-convert" --help 2>&1)"
grep -q 'Beispiele' <<<"$german" || fail "the built converter's --help is not German under de_DE.UTF-8: $(head -n 3 <<<"$german")"

echo "== starting the dialog with scripts/run.sh"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 "Xvfb to report its display number" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/runtime"
export GDK_BACKEND=x11 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
unset XAUTHORITY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 "openbox to manage the display" wm_running

(cd "$work" && exec bash "$copy/scripts/run.sh" >"$work/dialog.log" 2>&1) &
script_pid=$!
dialog_shown() { xdotool search --onlyvisible --name 'Brevant Tessarine' >/dev/null 2>&1; }
wait_for 60 "the dialog's window" dialog_shown
window="$(xdotool search --onlyvisible --name 'Brevant Tessarine' | head -n 1)"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
script_ended() { ! kill -0 "$script_pid" 2>/dev/null; }
wait_for 20 "the dialog to close" script_ended
wait "$script_pid"
status=$?
script_pid=""
[ "$status" = 0 ] || { tail -n 20 "$work/dialog.log" >&2; fail "the dialog started by run.sh ended with $status"; }

[ -f "$made/work/config.ini" ] || fail "the dialog left no config.ini in build-run/work"
[ ! -e "$work/config.ini" ] || fail "the dialog wrote config.ini in the folder run.sh was started from"
sources_listing >"$work/after" || fail "the sources could not be listed"
diff -u "$work/before" "$work/after" >"$work/changes" ||
  fail "run.sh changed the sources outside build-run/: $(grep '^[-+]\.\|^[-+][0-9a-f]' "$work/changes" | head -n 5)"

passed=1
echo "PASS: scripts/run.sh builds everything and keeps to build-run/"
