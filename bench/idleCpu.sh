#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Idle cost of the program: starts it on a virtual display of its own, waits
# for its window, leaves it alone and measures the processor time it takes
# over a stretch of idle seconds. The slider's update-UI handler runs at every
# idle pass, so a pass that keeps asking for the next one would spin a core
# here without anybody touching the program.
#
#   bench/idleCpu.sh [path/to/tessarine] [seconds]
#
# Prints the share of one core in percent; exits 1 at 2 % or more, 2 when the
# program could not be started or measured.
set -euo pipefail

program="${1:-build/src/tessarine}"
seconds="${2:-10}"
limit=2

[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh test installs it)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/tessarine-idle-XXXXXX)"
xvfb_pid=""
app_pid=""
cleanup() {
  local status=$?
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# Xvfb picks a free display itself and tells its number through -displayfd.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; exit 2; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

# The program reads config.ini from its working folder and writes into "temp".
(cd "$work" && temp="$work" exec "$program" >"$work/program.log" 2>&1) &
app_pid=$!

if ! timeout 30 xdotool search --sync --onlyvisible --name 'Tessarine' >/dev/null 2>&1; then
  echo "the program's window did not appear within 30 s" >&2
  cat "$work/program.log" >&2
  exit 2
fi
# Start-up work (fonts, the first paints) is not idle time.
sleep 1
kill -0 "$app_pid" 2>/dev/null || { echo "the program ended early" >&2; cat "$work/program.log" >&2; exit 2; }

ticks_per_second="$(getconf CLK_TCK)"
# utime and stime are fields 14 and 15 of /proc/<pid>/stat; the command name
# in field 2 may hold blanks, so count from the closing parenthesis.
cpu_ticks() {
  local stat fields
  stat="$(cat "/proc/$app_pid/stat")"
  read -r -a fields <<<"${stat##*) }"
  echo $(( fields[11] + fields[12] ))
}

start_ticks="$(cpu_ticks)"
start_ns="$(date +%s%N)"
sleep "$seconds"
end_ticks="$(cpu_ticks)"
end_ns="$(date +%s%N)"

percent="$(awk -v t=$((end_ticks - start_ticks)) -v hz="$ticks_per_second" \
  -v ns=$((end_ns - start_ns)) 'BEGIN { printf "%.2f", 100 * t / hz / (ns / 1e9) }')"
echo "idle CPU over ${seconds} s: ${percent} % of one core ($((end_ticks - start_ticks)) ticks at ${ticks_per_second} Hz)"

if awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p >= l) }'; then
  echo "FAIL: the idle program takes ${limit} % of a core or more" >&2
  exit 1
fi
