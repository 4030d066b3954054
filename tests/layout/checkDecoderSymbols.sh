#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The decoder programs hold none of the code that writes the user's files,
# reads the settings, runs the conversion pipeline, starts decoders or shows
# the dialog: no function defined in those libraries is in either program.
# Usage: checkDecoderSymbols.sh "DECODER..." LIBRARY...
set -euo pipefail
decoders=$1
shift

definedFunctions() { # file...: the strong functions and data a file defines
  nm -C --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort -u
}

forbidden=$(mktemp)
trap 'rm -f "$forbidden"' EXIT
definedFunctions "$@" >"$forbidden"
if [ ! -s "$forbidden" ]; then
  echo "no symbols read from the libraries: $*"
  exit 1
fi

status=0
for decoder in $decoders; do
  found=$(definedFunctions "$decoder" | comm -12 - "$forbidden")
  if [ -n "$found" ]; then
    echo "$decoder holds code it must not link:"
    echo "$found" | head -20
    status=1
  fi
done
exit $status
