#!/usr/bin/env bash
# Builds the core and command-line tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++, no window) in build-asan and runs them: memory errors, leaks and undefined behaviour in
# our code fail the run. Qt and the other libraries stay as Debian built them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
# PELLUCOR_WERROR=ON in the environment makes warnings errors, as in scripts/build.sh.
werror=()
if [ -n "${PELLUCOR_WERROR:-}" ]; then
  werror=(-DPELLUCOR_WERROR="$PELLUCOR_WERROR")
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${werror[@]}" -DPELLUCOR_BUILD_GUI=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  >/dev/null
# Without the window every target left is the core, the command line, their tests and the
# benchmark programs built by default.
cmake --build "$build" -j2

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# Leaks of the system's libraries that are not ours to mend, each with its reason.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Sanitized code runs a few times slower: a longer time-out per test than the plain run's.
ctest --output-on-failure -j2 --timeout 300
