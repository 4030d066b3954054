#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What --jobs gains on a batch: 200 frame-sized JPEGs (1920 x 1080) at width
# 100, into a folder and to standard output, with one job and with two. Wall
# time by hyperfine when installed, else the median of 3 runs of
# /usr/bin/time; peak memory is the largest resident set of one process (the
# converter, whose threads share it, or a decoder). On a machine shared with
# other work the figures are noisy: run it when the processors are idle.
# Usage: bench/jobsBench.sh [build folder] [pictures]   (default: build, 200)
set -euo pipefail
build="${1:-build}"
count="${2:-200}"
tool="$build/src/tessarine-convert"
[ -x "$tool" ] || { echo "no $tool; build tessarine-convert first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed for the peak memory" >&2; exit 1; }

work="$(mktemp -d /tmp/tessarine-jobs-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures" "$work/out"
convert -seed 11 -size 1920x1080 plasma:fractal -quality 90 "$work/frame.jpg"
for i in $(seq -w 1 "$count"); do cp "$work/frame.jpg" "$work/pictures/frame$i.jpg"; done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One setting: prints "seconds peak-MB".
measure() { # jobs, output
  local run=(-w 100 -j "$1" -o "$2" "$work"/pictures/*)
  local times=() peaks=() line
  for _ in 1 2 3; do
    line="$(/usr/bin/time -f '%e %M' "$tool" "${run[@]}" 2>&1 >/dev/null | tail -n 1)"
    times+=("${line% *}")
    peaks+=("${line#* }")
  done
  local seconds peak
  seconds="$(printf '%s\n' "${times[@]}" | median)"
  peak="$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)"
  if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs 5 --export-json "$work/h.json" -- "$(printf '%q ' "$tool" "${run[@]}") >/dev/null" >/dev/null
    seconds="$(python3 -c 'import json,sys; print("%.2f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json")"
  fi
  echo "$seconds $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}

# What two busy processes get of the processors just now: near 200 % when two
# are free for the benchmark, less when other work holds them.
busy='import time
end = time.time() + 2
while time.time() < end: pass'
free="$(/usr/bin/time -f '%P' sh -c 'python3 -c "$0" & python3 -c "$0"; wait' "$busy" 2>&1 | tail -n 1)"
echo "$count pictures of 1920 x 1080, width 100, on $(nproc) processors; two busy processes got $free of them"
printf '| output | -j 1 | -j 2 | speed-up | peak memory (-j 1 / -j 2) |\n'
printf '| --- | --- | --- | --- | --- |\n'
for output in folder stdout; do
  target="$work/out/"
  [ "$output" = stdout ] && target=-
  read -r one onePeak <<<"$(measure 1 "$target")"
  read -r two twoPeak <<<"$(measure 2 "$target")"
  speedup="$(awk -v a="$one" -v b="$two" 'BEGIN { printf "%.2fx", a / b }')"
  printf '| %s | %s s | %s s | %s | %s MB / %s MB |\n' "$output" "$one" "$two" "$speedup" "$onePeak" "$twoPeak"
done
