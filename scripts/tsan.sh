#!/usr/bin/env bash
# For developers: builds the crawl, journal and download tests with ThreadSanitizer (g++, no window) in
# build-tsan and runs them, so a data race between a worker and its host shows up. Not part of
# CI: it takes long, and Qt is not instrumented, so a report inside Qt alone needs a look before
# it is believed (scripts/tsan.supp lists those known to be harmless).
#
#   scripts/tsan.sh [GTEST_FILTER]      e.g. scripts/tsan.sh 'Collector*'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
filter="${1:-*}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DPELLUCOR_BUILD_GUI=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer -g" >/dev/null
tests=(crawler_test downloader_test download_sync_test cli_test journal_test crawl_continue_test)
cmake --build "$build" -j2 --target "${tests[@]}"

# die_after_fork=0: the tests start openssl and pellucor-cli through QProcess from a process
# that already runs server threads; the child only execs.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 PELLUCOR_MAKER_HOST=www.kestrix.example
status=0
for test in "${tests[@]}"; do
  echo "== $test"
  binary="$(find "$build/tests" -name "$test" -type f -perm -u+x | head -n1)"
  # The hermetic runner gives each process its own HOME and XDG folders, as ctest does.
  "$root/tests/support/hermetic_run.sh" "$binary" --gtest_filter="$filter" --gtest_brief=1 ||
    status=1
done
exit "$status"
