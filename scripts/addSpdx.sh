#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every source, build and script file that git tracks the project's
# licence as an SPDX line at its head: "// SPDX-License-Identifier: ..." in
# C++, "# ..." in shell, Python and CMake files, after a "#!" line or an
# editor's mode line, which must stay first. Files that have one are left as
# they are, so that it can run again after other work is merged.
#   bash scripts/addSpdx.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
identifier="SPDX-License-Identifier: GPL-3.0-or-later"

# The comment that opens a line in the file's language; nothing for a file
# that is no source (pictures, catalogues, golden outputs).
comment_of() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "//" ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | data/completion/*) echo "#" ;;
  esac
}

added=0
while IFS= read -r -d '' file; do
  comment="$(comment_of "$file")"
  [ -n "$comment" ] && [ -f "$file" ] || continue
  head -n 3 "$file" | grep -qF "$identifier" && continue
  first="$(head -n 1 "$file")"
  line="$comment $identifier"
  if [[ "$first" == '#!'* || "$first" == *'-*-'* ]]; then
    { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { printf '%s\n' "$line"; cat "$file"; } >"$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
  added=$((added + 1))
done < <(git ls-files -z)
echo "SPDX line added to $added files"
