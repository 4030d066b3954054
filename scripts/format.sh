#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every tracked C++ source with clang-format and the tree's
# .clang-format, in place.
#   scripts/format.sh                     reformat the tree
#   scripts/format.sh --check [PROGRAM]   change nothing; fail naming each file
#                                         that is not formatted (the test
#                                         layout.format)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
if [ "${1:-}" = --check ]; then
  mode=check
  shift
fi
clang_format=${1:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$clang_format" ] || [ ! -x "$clang_format" ]; then
  echo "clang-format not found; \"bash scripts/setup.sh test\" installs it" >&2
  exit 1
fi

# The tracked sources; outside a git checkout (a source tarball), the same folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' sources < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi
if [ "${#sources[@]}" -eq 0 ]; then
  echo "no C++ sources found" >&2
  exit 1
fi

if [ "$mode" = check ]; then
  printf '%s\0' "${sources[@]}" | xargs -0 -n 32 -P 4 "$clang_format" --style=file --dry-run -Werror
  echo "${#sources[@]} files formatted as .clang-format says"
else
  printf '%s\0' "${sources[@]}" | xargs -0 -n 32 -P 4 "$clang_format" --style=file -i
fi
