#!/usr/bin/env bash
# Sets up, builds and starts the program (config.ini is read from the current folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" run
cmake -S "$root" -B "$root/build" -DTESSARINE_TESTS=OFF >/dev/null
cmake --build "$root/build" --target tessarine -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run it under a virtual one with  xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$root/build/src/tessarine"
