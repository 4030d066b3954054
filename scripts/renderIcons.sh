#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG sizes of the icon from its scalable original, for the desktops
# that look for hicolor/48x48, 128x128 and 256x256. The PNGs are kept in the
# repository so that building needs no SVG renderer; run this after changing
# data/icons/tessarine.svg (needs rsvg-convert from librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "$0")/../data/icons" && pwd)"
for size in 48 128 256; do
  rsvg-convert --width="$size" --height="$size" "$icons/tessarine.svg" --output="$icons/tessarine-$size.png"
done
