#!/usr/bin/env bash
# Downloads one 1 GiB file and 2,000 small files from a loopback server with pellucor-cli, wget
# and curl, one file after another, and prints the wall time and peak memory of each side by
# side. Builds nothing: run scripts/build.sh (or point PELLUCOR_CLI at a pellucor-cli) first.
#
# Usage: bench/download_bench.sh [BUILD_DIR]       (default: build/)
# Environment: PELLUCOR_CLI (the binary), REPEAT (runs per tool and case, default 5),
#              BIG_MIB (size of the large file, default 1024), SMALL_COUNT (default 2000).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${PELLUCOR_CLI:-$build/src/cli/pellucor-cli}"
repeat="${REPEAT:-5}"
big_mib="${BIG_MIB:-1024}"
small_count="${SMALL_COUNT:-2000}"

if [ ! -x "$cli" ]; then
  echo "No pellucor-cli at $cli: build it first (scripts/build.sh)." >&2
  exit 1
fi

# The tools we compare with and GNU time, from Debian's packages when missing.
missing=()
command -v wget >/dev/null || missing+=(wget)
command -v curl >/dev/null || missing+=(curl)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-bench.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The files: a large one (sparse, so making it costs nothing; it is served and saved in full)
# and many small ones of 1 to 32 KiB.
mkdir -p "$work/serve/big" "$work/serve/small"
truncate -s "${big_mib}M" "$work/serve/big/big.bin"
python3 - "$work/serve/small" "$small_count" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for i in range(count):
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as f:
        f.write(rng.randbytes(rng.randint(1024, 32 * 1024)))
PY
small_bytes=$(du -cb "$work/serve/small" | tail -1 | cut -f1)
small_bytes=$((small_bytes - $(stat -c %s "$work/serve/small")))

python3 "$root/bench/file_server.py" "$work/serve" "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
base="http://127.0.0.1:$port"

echo "$base/big/big.bin" >"$work/big.txt"
for f in "$work"/serve/small/*.bin; do echo "$base/small/$(basename "$f")"; done >"$work/small.txt"

# run TOOL CASE OUT: the command line of one download.
command_for() {
  local tool="$1" case="$2" out="$3" list="$work/$2.txt"
  case "$tool" in
  pellucor-cli) echo "$cli download -q --to $out --min-size 0 --ext bin $list" ;;
  wget) echo "wget -q -P $out -i $list" ;;
  curl)
    # One process for the whole list, like the others.
    echo "curl -s --fail --output-dir $out --remote-name-all $(tr '\n' ' ' <"$list")"
    ;;
  esac
}

expected_files() { [ "$1" = big ] && echo 1 || echo "$small_count"; }
expected_bytes() { [ "$1" = big ] && echo $((big_mib * 1048576)) || echo "$small_bytes"; }

results="$work/results"
: >"$results"
tools=(pellucor-cli wget curl)
for case in big small; do
  for run in $(seq "$repeat"); do
    # Each repetition starts with another tool, so none always follows the same neighbour
    # (the write-back a 1 GiB file leaves behind weighs on whoever comes next).
    for i in 0 1 2; do
      tool="${tools[$(((run + i) % 3))]}"
      out="$work/out"
      rm -rf "$out"
      mkdir -p "$out"
      sync
      status=0
      # shellcheck disable=SC2046
      /usr/bin/time -f "%e %M" -o "$work/time" $(command_for "$tool" "$case" "$out") \
        >/dev/null 2>"$work/stderr" || status=$?
      # The figures are the last line (GNU time puts a line about the exit status before them
      # when the tool failed).
      read -r wall rss_kib < <(tail -1 "$work/time")
      files=$(find "$out" -type f | wc -l)
      bytes=$(find "$out" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
      ok=ok
      if [ "$status" -ne 0 ] || [ "$files" -ne "$(expected_files "$case")" ] ||
        [ "$bytes" -ne "$(expected_bytes "$case")" ]; then
        ok="FAILED(exit $status, $files files, $bytes bytes)"
      fi
      echo "$case $tool $run $wall $rss_kib $ok" >>"$results"
    done
  done
done

# The median wall time and the highest peak memory of the runs of each tool and case.
python3 - "$results" "$big_mib" "$small_count" "$small_bytes" <<'PY'
import statistics, sys
path, big_mib, small_count, small_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rows = {}
for line in open(path):
    case, tool, run, wall, rss, ok = line.split(" ", 5)
    rows.setdefault((case, tool), []).append((float(wall), int(rss), ok.strip()))
labels = {"big": "1 file of %d MiB" % big_mib, "small": "%d files, %.1f MiB" % (small_count, small_bytes / 1048576)}
size_mib = {"big": big_mib, "small": small_bytes / 1048576}
print()
print("%-22s %-13s %10s %14s %10s  %s" % ("case", "tool", "wall (s)", "peak RSS (MiB)", "MiB/s", "check"))
summary = {}
for case in ("big", "small"):
    for tool in ("pellucor-cli", "wget", "curl"):
        runs = rows.get((case, tool), [])
        if not runs:
            continue
        wall = statistics.median(r[0] for r in runs)
        rss = max(r[1] for r in runs) / 1024
        checks = sorted(set(r[2] for r in runs))
        rate = size_mib[case] / wall if wall > 0 else float("inf")
        summary[(case, tool)] = (wall, rss, rate)
        print("%-22s %-13s %10.2f %14.1f %10.1f  %s" % (labels[case], tool, wall, rss, rate, ",".join(checks)))
print()
print("median of %d runs for the wall time, highest of them for the peak memory" % len(rows[("big", "curl")]))
for case in ("big", "small"):
    ours, curl = summary.get((case, "pellucor-cli")), summary.get((case, "curl"))
    if ours and curl:
        print("%s: pellucor-cli peak %.1f MiB (goal < 64), throughput %.0f%% of curl's (goal >= 90%%)"
              % (labels[case], ours[1], 100 * ours[2] / curl[2]))
PY
