#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: made with cpack from this build,
# checked by lintian and the desktop and AppStream validators, unpacked into a
# scratch root and run from there.
#   test_package.sh BUILD-DIR SOURCE-DIR CONVERTER
# CONVERTER is the build's own tessarine-convert, whose output the installed
# one must match byte for byte.
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
builtConverter="$(realpath "$3")"

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli file; do
  command -v "$tool" >/dev/null || fail "$tool is missing; 'bash scripts/setup.sh test' installs it"
done
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is missing; 'bash scripts/setup.sh test' installs it"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"

# --- The package ------------------------------------------------------------
cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not make the package"; }
packages=("$scratch"/out/*.deb)
[ "${#packages[@]}" -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made ${#packages[@]} packages: ${packages[*]}"
deb="${packages[0]}"
echo "Package: ${deb##*/}"

version="$("$builtConverter" --version | head -n1)"
version="${version##* }"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tessarine ] || fail "the package is called '$(field Package)'"
[[ "$(field Version)" == "$version"-* ]] || fail "package version $(field Version) is not the program's $version"
# The dependencies come from dpkg-shlibdeps; without them the package would
# install on a machine that cannot run it.
depends="$(field Depends)"
for library in libc6 libwxbase3.2 libwxgtk3.2 libwebp7 libwebpdemux2 libavif15 libheif1 librsvg2-2; do
  [[ "$depends" == *"$library"* ]] || fail "Depends does not name $library: '$depends'"
done

# The project's licence, and no made-up address in the fields or the
# metadata: an address is a real one or none.
dpkg-deb -x "$deb" "$root"
grep -qx 'License: GPL-3+' "$root/usr/share/doc/tessarine/copyright" ||
  fail "the package's copyright file does not give the licence GPL-3+"
if dpkg-deb --field "$deb" | grep -E -i 'example\.(org|com|net)' ||
   grep -E -i 'example\.(org|com|net)' "$root/usr/share/metainfo/org.brevant.tessarine.metainfo.xml"; then
  fail "the package names a made-up example address (above)"
fi
expected=(
  usr/bin/tessarine
  usr/bin/tessarine-convert
  usr/bin/tessarine-view
  usr/libexec/tessarine/tessarine-decode
  usr/libexec/tessarine/tessarine-decode-grid
  usr/share/applications/tessarine.desktop
  usr/share/applications/tessarine-view.desktop
  usr/share/icons/hicolor/48x48/apps/tessarine.png
  usr/share/icons/hicolor/128x128/apps/tessarine.png
  usr/share/icons/hicolor/256x256/apps/tessarine.png
  usr/share/icons/hicolor/scalable/apps/tessarine.svg
  usr/share/man/man1/tessarine.1.gz
  usr/share/man/man1/tessarine-convert.1.gz
  usr/share/man/man1/tessarine-view.1.gz
  usr/share/bash-completion/completions/tessarine-convert
  usr/share/metainfo/org.brevant.tessarine.metainfo.xml
  usr/share/doc/tessarine/copyright
  usr/share/doc/tessarine/changelog.Debian.gz
)
for preset in "$source"/data/gradients/*.grd; do
  [ -f "$preset" ] && expected+=("usr/share/tessarine/gradients/${preset##*/}")
done
for catalogue in "$source"/po/*.po; do
  language="$(basename "$catalogue" .po)"
  expected+=("usr/share/locale/$language/LC_MESSAGES/tessarine.mo")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done

# --- Checkers -----------------------------------------------------------------
# Warnings fail as errors do: each is fixed or overridden, with its reason, in
# data/package/lintian-overrides. Informational tags are shown, not fatal.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings (above)"
for entry in tessarine tessarine-view; do
  desktop-file-validate "$root/usr/share/applications/$entry.desktop" || fail "desktop-file-validate $entry (above)"
done
grep -qx 'NoDisplay=true' "$root/usr/share/applications/tessarine-view.desktop" ||
  fail "the viewer's desktop entry would show in menus"
metainfo="$root/usr/share/metainfo/org.brevant.tessarine.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate (above)"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree (above)"
newestRelease="$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)"
[ "$newestRelease" = "$version" ] ||
  fail "the newest release in data/tessarine.metainfo.xml.in is '$newestRelease', the program is $version: add the release"

# --- Running the installed programs --------------------------------------------
# The decoders must be found from the installed layout alone.
work="$scratch/work"
mkdir "$work"
cd "$work"
installed="$root/usr/bin/tessarine-convert"
[ "$(env -u TESSARINE_DECODER -u TESSARINE_GRID_DECODER "$installed" --version | head -n1)" = "tessarine-convert $version" ] ||
  fail "the installed converter's --version is not 'tessarine-convert $version'"
picture="$source/docs/dialog.png"
env -u TESSARINE_DECODER -u TESSARINE_GRID_DECODER "$installed" --width=24 -o installed.txt "$picture" ||
  fail "the installed converter could not convert $picture"
env -u TESSARINE_DECODER -u TESSARINE_GRID_DECODER "$builtConverter" --width=24 -o built.txt "$picture"
[ -s installed.txt ] && cmp installed.txt built.txt ||
  fail "the installed converter's text differs from the build's"
# The catalogues are found from the installed layout: German messages, the
# same bytes.
env -u TESSARINE_DECODER -u TESSARINE_GRID_DECODER -u LANGUAGE -u LC_ALL LANG=de_DE.UTF-8 "$installed" --width=abc \
  "$picture" 2>german.txt && fail "the installed converter took --width=abc"
grep -q 'braucht eine ganze Zahl' german.txt || fail "the installed converter does not speak German: $(cat german.txt)"
env -u TESSARINE_DECODER -u TESSARINE_GRID_DECODER -u LANGUAGE -u LC_ALL LANG=de_DE.UTF-8 "$installed" --width=24 \
  -o german.txt "$picture" && cmp german.txt built.txt || fail "the installed converter's German text differs"
[ "$("$root/usr/bin/tessarine-view" --version)" = "tessarine-view $version" ] ||
  fail "the installed viewer's --version is not 'tessarine-view $version'"
# A PNG's grid comes from the grid decoder, without the full one.
env -u TESSARINE_GRID_DECODER TESSARINE_DECODER=/nonexistent "$installed" --width=24 -o grid.txt "$picture" &&
  cmp grid.txt built.txt || fail "the installed converter does not find its grid decoder"

# --- Bash completion ------------------------------------------------------------
# Completed as bash would split the line (COMP_WORDBREAKS holds "="); presets
# come from the gradients folder beside the converter that PATH finds.
mkdir -p "$root/usr/share/tessarine/gradients"
printf '#GRADIENT_FILE\n .:\n#@\n' >"$root/usr/share/tessarine/gradients/completionProbe.grd"
presets=(completionProbe)
for preset in "$source"/data/gradients/*.grd; do
  [ -f "$preset" ] && presets+=("$(basename "$preset" .grd)")
done
mkdir "$scratch/completing"
cd "$scratch/completing"
touch picture.png
completions() { # the line typed after the command, up to the cursor
  PATH="$root/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    compopt() { :; }
    COMP_LINE="tessarine-convert $1"; COMP_POINT=${#COMP_LINE}
    read -ra typed <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && typed+=("")
    COMP_WORDS=()
    for word in "${typed[@]}"; do
      if [[ $word == *=* ]]; then COMP_WORDS+=("${word%%=*}" "=" "${word#*=}"); else COMP_WORDS+=("$word"); fi
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tessarine_convert tessarine-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' \
    "$root/usr/share/bash-completion/completions/tessarine-convert" "$1"
}
lines() { printf '%s\n' "$@" | sort; }
while IFS='|' read -r typed want; do
  got="$(completions "$typed")"
  want="$(lines $want)"
  [ "$got" = "$want" ] || fail "completing 'tessarine-convert $typed': got [$(echo $got)], want [$(echo $want)]"
done <<EOF_CASES
--fo|--format=
--format=|text html ansi png
-f |text html ansi png
--colors=t|truecolor
--colours=2|256
--page=|dark light auto
--colu|--columns=
--columns |
--au|--auto-levels
--gradient |${presets[*]} picture.png
--output pic|picture.png
--width=3 pic|picture.png
--lower |
--jo|--jobs=
-j |
EOF_CASES
echo "OK"
