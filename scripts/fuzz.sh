#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) in build-fuzz and runs each in turn
# for SECONDS (default 60), then prints the runs and findings of every target.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 120 page_links rtf_document
#
# The corpus each target grows is kept in build-fuzz/corpus/<target>; what it finds lands in
# build-fuzz/findings/<target> (crash-*, leak-*, timeout-*, oom-*). Replay one with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/findings/<target>/crash-...
# Exit status: 0 no findings, 1 findings, 2 the build failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null |
    grep -q 'install ok installed'; then
  echo "Installing clang and its fuzzing runtime..."
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y \
    clang libclang-rt-14-dev
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" -DPELLUCOR_BUILD_GUI=OFF -DPELLUCOR_BUILD_TESTS=OFF -DPELLUCOR_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target pellucor_fuzz || exit 2

if (($#)); then
  targets=("$@")
else
  targets=(page_links file_links wildcard_mask body_decoder ini_file rtf_document version_data
           list_reader grabber_links update_answer)
fi

# Leaks count as findings; UBSan stops at its first report, so libFuzzer records it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

total_runs=0
total_findings=0
report=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  seeds=()
  if [ -d "$root/fuzz/seeds/$target" ]; then seeds=("$root/fuzz/seeds/$target"); fi
  log="$build/findings/$target.log"
  echo "== $target: ${seconds}s"
  # -timeout: one input taking longer is a finding (outside input is never worked on in
  # quadratic time); -rss_limit_mb bounds the memory of one run.
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || true
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  runs="${runs:-0}"
  found="$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
             -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)"
  total_runs=$((total_runs + runs))
  total_findings=$((total_findings + found))
  report+=("$(printf '%-16s %12s runs  %3s findings  corpus %s' "$target" "$runs" "$found" \
                "$(find "$corpus" -type f | wc -l)")")
  if ((found)); then
    grep -m3 -E 'ERROR: |runtime error|check failed' "$log" | sed 's/^/    /' || true
  fi
done

echo
printf '%s\n' "${report[@]}"
printf 'total            %12s runs  %3s findings\n' "$total_runs" "$total_findings"
((total_findings == 0))
