#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process timing of tessarine-convert on a 4096 x 4096 JPEG: decoding
# alone (an empty grid) next to conversions at widths 60 and 2000.
# Usage: bench/cliBench.sh [build folder]   (default: build)
set -euo pipefail
build="${1:-build}"
tool="$build/src/tessarine-convert"
work="$(mktemp -d /tmp/tessarine-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
convert -size 4096x4096 plasma:fractal -seed 7 -quality 90 "$work/big.jpg" 2>/dev/null ||
  convert -size 4096x4096 gradient:red-blue "$work/big.jpg"

median_ms() { # command... ; prints the median wall time of 5 runs in ms
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

decode=$(median_ms "$tool" --width=0 --height=0 --output="$work/empty.txt" "$work/big.jpg")
echo "decode alone (empty grid):      ${decode} ms"
for width in 60 2000; do
  for format in text html ansi; do
    t=$(median_ms "$tool" --format=$format --width=$width --output="$work/out" "$work/big.jpg")
    echo "width $width, $format: ${t} ms total, $((t - decode)) ms on top of the decode"
  done
done
