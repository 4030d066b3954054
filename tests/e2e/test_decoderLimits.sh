#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter hands each decoder its share of the memory available: a
# stand-in decoder reports from inside the address space it was given, which
# for a pixel limit needing more than the machine has is at most what is
# available, not what the limit alone would ask.
# Usage: test_decoderLimits.sh <path of the built tessarine program>
set -u
tool="$(cd "$(dirname "$1")" && pwd)/tessarine-convert"
stand_in="$(cd "$(dirname "$1")/../tests" && pwd)/tessarine-standin"
work="$(mktemp -d /tmp/tessarine-limits-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

ln -s "$stand_in" reportsLimits
convert -size 4x4 xc:red a.bmp && cp a.bmp b.bmp
available=$(($(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) * 1024))
# 10^12 pixels would need 12 TB of address space.
TESSARINE_DECODER="$work/reportsLimits" "$tool" --max-pixels=1000000000000 -j 2 a.bmp b.bmp >/dev/null 2>err.txt
shares="$(sed -n "s/^tessarine-convert: '[ab].bmp' cannot be read as a picture: cpu [0-9]* used [0-9]* memory \([0-9]*\)\.$/\1/p" err.txt)"
[ "$(wc -l <<<"$shares")" = 2 ] || fail "the stand-in's reports: $(cat err.txt)"
for share in $shares; do
  [ "$share" -le "$available" ] || fail "a decoder was given $share bytes of address space, more than the $available available"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all decoder-limit checks passed"
