#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How much each tool's art looks like the picture: tone and structure for our
# converter's styles and presets and for jp2a, chafa and img2txt, on pictures
# the benchmark makes itself or the tree ships (bench/artLikeness.py says how
# it measures). The measure's Python libraries and the peers come from
# Debian's packages for this benchmark only; img2txt (caca-utils) is optional.
# Usage: bench/artLikeness.sh [build folder] [--keep FOLDER]   (default: build)
set -euo pipefail
build="${1:-build}"
shift || true
[ -x "$build/src/tessarine-convert" ] || { echo "no $build/src/tessarine-convert; build it first" >&2; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
for package in python3 python3-numpy python3-pil fonts-dejavu-core jp2a chafa; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
command -v img2txt >/dev/null ||
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends caca-utils >/dev/null 2>&1 ||
  echo "caca-utils not installed; img2txt is left out" >&2

exec /usr/bin/python3 "$(dirname "$0")/artLikeness.py" "$build" "$@"
