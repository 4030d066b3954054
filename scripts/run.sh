#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds every program, decoder and message catalogue (the
# default target), then starts the dialog.
#
# Everything it makes stays in build-run/, which git ignores: the build, and
# build-run/work/, the dialog's working folder, where it keeps config.ini.
# The build has a folder of its own because it leaves the tests out, and
# build/ is the one scripts/test.sh builds them in.
#
# CMAKE_BUILD_PARALLEL_LEVEL sets how many compilers run at once (default:
# one a processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"
work="$build/work"

bash "$root/scripts/setup.sh" run
cmake -S "$root" -B "$build" -DTESSARINE_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
mkdir -p "$work"
echo "Built every program in $build/src; the dialog keeps its settings in $work/config.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run it under a virtual one with  xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
cd "$work"
exec "$build/src/tessarine"
