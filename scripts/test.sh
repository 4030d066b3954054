#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Dialog and whole-program
# tests run on a virtual display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" test
jobs="$(nproc)"

# -noreset: without it the server resets whenever its last client leaves, and a
# test starting at that moment cannot connect.
run_suite() { # build-dir, extra cmake args...
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$jobs" "${CTEST_ARGS[@]}")
}

CTEST_ARGS=(-E '^e2e\.')
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# File by file, not in batches: each file must include what it uses, which a
# batch would hide.
run_suite "$root/build-asan" -DTESSARINE_SANITIZE=ON -DTESSARINE_UNITY_BUILD=OFF
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# Line tables only, as in the sanitizer build: the tests need no more, and full
# debug info adds over a quarter to the compile time. The flag stays in build/'s
# cache; a build directory configured without it has full debug info.
CTEST_ARGS=()
run_suite "$root/build" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
