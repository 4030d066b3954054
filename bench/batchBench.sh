#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Batch speed of tessarine-convert: 500 small pictures, then 20 large JPEGs,
# each batch in one process. Give two build folders to compare them in one
# paired run (alternating, median of 3).
# Usage: bench/batchBench.sh build [other-build]
set -euo pipefail
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
work="$(mktemp -d /tmp/tessarine-batch-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/small" "$work/large" "$work/out"
convert -size 160x120 gradient:red-blue "$work/seed.png"
for i in $(seq 1 500); do cp "$work/seed.png" "$work/small/p$i.png"; done
convert -size 3000x2000 plasma:fractal -seed 3 -quality 90 "$work/seed.jpg" 2>/dev/null ||
  convert -size 3000x2000 gradient:red-blue "$work/seed.jpg"
for i in $(seq 1 20); do cp "$work/seed.jpg" "$work/large/p$i.jpg"; done

run_ms() { # build, folder
  local start end
  start=$(date +%s%N)
  "$1/src/tessarine-convert" --width=60 -o "$work/out" "$work/$2"/* 2>/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

for batch in small large; do
  declare -A times=()
  for round in 1 2 3; do
    for b in "${builds[@]}"; do times[$b]+="$(run_ms "$b" $batch) "; done
  done
  for b in "${builds[@]}"; do
    median=$(printf '%s\n' ${times[$b]} | sort -n | sed -n 2p)
    echo "$batch batch, $b: ${median} ms"
  done
  unset times
done
