#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter's manual page describes exactly the long options that
# `tessarine-convert --help` lists. Font changes, "=value" parts and the macro
# style of an entry do not matter; option names must match exactly.
#   test_manPage.sh CONVERTER MANUAL-PAGE
set -euo pipefail
converter="$1"
page="$2"

longOptions() { grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u; }

# Every long option the help mentions, in the usage line or the list.
helpText="$("$converter" --help 2>&1)"
helpOptions="$(longOptions <<<"$helpText")"
[ -n "$helpOptions" ] || { echo "FAIL: '$converter --help' lists no long options:" >&2; echo "$helpText" >&2; exit 1; }

# The tags of the entries under OPTIONS: the line after .TP or .TQ, or the
# argument of .IP; escapes removed, "\-" read as "-".
pageOptions="$(awk '
  /^\.SH/ { inOptions = ($0 ~ /^\.SH +"?OPTIONS"?[[:space:]]*$/); next }
  !inOptions { next }
  /^\.(TP|TQ)/ { tagNext = 1; next }
  tagNext { print; tagNext = 0; next }
  /^\.IP/ { print }
' "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' -e 's/\\f\[[^]]*\]//g' | longOptions)"

missing="$(comm -23 <(echo "$helpOptions") <(echo "$pageOptions"))"
stale="$(comm -13 <(echo "$helpOptions") <(echo "$pageOptions"))"
status=0
if [ -n "$missing" ]; then
  echo "FAIL: --help lists options that $page does not describe under OPTIONS; add an entry for each:" >&2
  echo "$missing" | sed 's/^/  /' >&2
  status=1
fi
if [ -n "$stale" ]; then
  echo "FAIL: $page describes options that --help does not list; remove them or bring the options back:" >&2
  echo "$stale" | sed 's/^/  /' >&2
  status=1
fi
[ "$status" -ne 0 ] || echo "OK: $(wc -l <<<"$helpOptions") long options, the same in --help and $page"
exit "$status"
