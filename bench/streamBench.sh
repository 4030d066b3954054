#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tessarine-convert against jp2a on one 16-megapixel picture (4096 x 4096),
# JPEG and PNG, at the same grids: wall time (median of paired, interleaved
# runs) and peak memory (maximum resident set). jp2a is installed from
# Debian's packages for this benchmark only.
# Usage: bench/streamBench.sh [build folder] [runs]   (default: build, 11)
set -euo pipefail
build="${1:-build}"
runs="${2:-11}"
tool="$build/src/tessarine-convert"
[ -x "$tool" ] || { echo "no $tool; build tessarine-convert first" >&2; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
command -v jp2a >/dev/null || missing+=(jp2a)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$(mktemp -d /tmp/tessarine-stream-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
convert -seed 7 -size 4096x4096 plasma:fractal -quality 90 -sampling-factor 2x2 "$work/big.jpg"
convert "$work/big.jpg" "$work/big.png"

wall_ms() { # command... ; one run's wall time in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak_mb() { # command... ; maximum resident set in MB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { printf "%.1f", $2 / 1024 }'
}

printf '| picture | grid | tessarine-convert | jp2a | ratio | peak memory (convert / jp2a) |\n'
printf '|---|---|---|---|---|---|\n'
for picture in big.jpg big.png; do
  for grid in 120x45 1000x375 4000x1500; do
    columns=${grid%x*}
    rows=${grid#*x}
    ours=("$tool" --width=$((columns / 2)) --height="$rows" --output="$work/out.txt" "$work/$picture")
    theirs=(jp2a --size="$grid" --output="$work/jp2a.txt" "$work/$picture")
    "${ours[@]}" && "${theirs[@]}" # warm the cache; both must work
    : >"$work/ours" && : >"$work/theirs"
    for _ in $(seq "$runs"); do # paired and interleaved, so load hits both alike
      wall_ms "${ours[@]}" >>"$work/ours"
      wall_ms "${theirs[@]}" >>"$work/theirs"
    done
    a=$(median <"$work/ours")
    b=$(median <"$work/theirs")
    printf '| %s | %s | %s ms | %s ms | %s | %s MB / %s MB |\n' "${picture#big.}" "$grid" "$a" "$b" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2fx", a / b }')" "$(peak_mb "${ours[@]}")" "$(peak_mb "${theirs[@]}")"
  done
done
