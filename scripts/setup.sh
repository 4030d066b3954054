#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/setup.sh run      packages to build and start the program
#   scripts/setup.sh package  packages to build the Debian package as well
#   scripts/setup.sh test     packages to build and run every test
set -euo pipefail

run_packages=(g++ make cmake pkg-config gettext libwxgtk3.2-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libavif-dev libheif-dev librsvg2-dev libxml2-dev libseccomp-dev
              libtiff-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core)
package_packages=("${run_packages[@]}" dpkg-dev file)
test_packages=("${package_packages[@]}" libgtest-dev libbenchmark-dev xvfb xauth openbox xdotool
               imagemagick x11-utils xclip locales fonts-dejavu-core chromium
               lintian desktop-file-utils appstream bash-completion webp libavif-bin libheif-examples parallel tmux
               libjpeg-turbo-progs fusefat dosfstools clang-format clang-tidy gifsicle libtiff-tools)

case "${1:-run}" in
  run)     wanted=("${run_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  test)    wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check number formatting under a comma locale.
if [ "${1:-run}" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
  locale -a | grep -qi '^de_DE\.utf-\?8$' || { echo "de_DE.UTF-8 locale could not be generated" >&2; exit 1; }
fi
