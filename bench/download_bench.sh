#!/usr/bin/env bash
# Downloads three sets of files from a loopback server with pellucor-cli, curl (one file after
# another, and --parallel), aria2c and Wget, once each in one run, and prints wall time, peak
# memory and throughput side by side, with the goals as ratios of that same run:
#   (1) 500 files of 3 KB, each answered after 20 ms: pellucor-cli <= 1.2 x curl --parallel;
#   (2) one 1 GiB file: pellucor-cli >= 0.9 x curl's throughput, at <= 64 MiB peak memory;
#   (3) 50 files of 20 MB: pellucor-cli <= 1.1 x curl --parallel;
#   and a pellucor-cli download of (2) killed (SIGKILL) halfway through, then run again, fetches
#   no more than 55% of the file's bytes in that second run.
# Every tool runs ROUNDS times per case, in an order rotated by one each round, and its best wall
# time counts (its peak memory is the highest of its runs): a single run in a fixed order gave
# the first tool of a case a slower start (the page cache still writing back or freeing what the
# case before left) and so moved a ratio with the order alone.
# Every parallel tool uses 4 connections. The server keeps connections alive, answers ranges
# and counts the bytes it sends. pellucor-cli --sync has each file on disk (fsync) before it
# gives it its name; it is shown beside curl followed by sync on its files, the same durability.
# Builds nothing: run scripts/build.sh (or point PELLUCOR_CLI at a pellucor-cli) first.
#
# Usage: bench/download_bench.sh [BUILD_DIR]       (default: build/)
# Environment: PELLUCOR_CLI (the binary); PELLUCOR_CLI_BEFORE (another pellucor-cli to show
#              beside it, one file at a time, e.g. an older build); BIG_MIB (default 1024),
#              SMALL_COUNT (500), MEDIUM_COUNT (50), MEDIUM_MB (20), CONNECTIONS (4),
#              ROUNDS (3).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${PELLUCOR_CLI:-$build/src/cli/pellucor-cli}"
before="${PELLUCOR_CLI_BEFORE:-}"
big_mib="${BIG_MIB:-1024}"
small_count="${SMALL_COUNT:-500}"
medium_count="${MEDIUM_COUNT:-50}"
medium_mb="${MEDIUM_MB:-20}"
n="${CONNECTIONS:-4}"
rounds="${ROUNDS:-3}"

if [ ! -x "$cli" ]; then
  echo "No pellucor-cli at $cli: build it first (scripts/build.sh)." >&2
  exit 1
fi

# The tools we compare with and GNU time, from Debian's packages when missing.
missing=()
command -v wget >/dev/null || missing+=(wget)
command -v curl >/dev/null || missing+=(curl)
command -v aria2c >/dev/null || missing+=(aria2)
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

# The files: many small ones of random bytes, one large and some medium ones (sparse, so making
# them costs nothing; they are served and saved in full).
mkdir -p "$work/serve/small" "$work/serve/big" "$work/serve/medium"
python3 - "$work/serve/small" "$small_count" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
for i in range(count):
    with open(os.path.join(folder, "s%04d.bin" % i), "wb") as f:
        f.write(rng.randbytes(3000))
PY
truncate -s "${big_mib}M" "$work/serve/big/big.bin"
for i in $(seq -w 1 "$medium_count"); do truncate -s "${medium_mb}000000" "$work/serve/medium/m$i.bin"; done

python3 "$root/bench/file_server.py" "$work/serve" "$work/port" --delay-ms 20 \
  --delay-prefix /small/ &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
base="http://127.0.0.1:$port"

for case in small big medium; do
  for f in "$work/serve/$case"/*.bin; do echo "$base/$case/$(basename "$f")"; done >"$work/$case.txt"
done
case_bytes() { find "$work/serve/$1" -type f -printf '%s\n' | awk '{s+=$1} END {print s}'; }
case_files() { find "$work/serve/$1" -type f | wc -l; }

# command_for TOOL CASE OUT: the command line of one download, one process for the whole list.
command_for() {
  local tool="$1" list="$work/$2.txt" out="$3"
  local urls
  urls="$(tr '\n' ' ' <"$list")"
  case "$tool" in
  pellucor-cli) echo "$cli download -q --to $out --min-size 0 --ext bin --connections $n $list" ;;
  pellucor-sync) echo "$(command_for pellucor-cli "$2" "$out") --sync" ;;
  pellucor-before) echo "$before download -q --to $out --min-size 0 --ext bin $list" ;;
  curl) echo "curl -s --fail --output-dir $out --remote-name-all $urls" ;;
  curl-parallel)
    echo "curl -s --fail --parallel --parallel-max $n --output-dir $out --remote-name-all $urls"
    ;;
  # pellucor-cli --sync has every file on disk (fsync) before it gives it its name; these do
  # the same after the fact, for a comparison at equal durability.
  curl-sync) echo "$(command_for curl "$2" "$out") && sync $out/*" ;;
  curl-parallel-sync) echo "$(command_for curl-parallel "$2" "$out") && sync $out/*" ;;
  aria2c)
    echo "aria2c -q -j $n -x 1 --allow-overwrite=false --auto-file-renaming=false" \
      "--file-allocation=none -d $out -i $list"
    ;;
  wget) echo "wget -q -P $out -i $list" ;;
  esac
}

# Every file downloaded once beside the runs first: otherwise the first tool of a case pays alone
# for the server's first read of it and for the first use of that much memory for the files.
mkdir -p "$work/warm"
for case in small big medium; do
  while read -r url; do curl -s -o "$work/warm/file" "$url"; done <"$work/$case.txt"
done
rm -rf "$work/warm"
curl -s "$base/__reset" >/dev/null

tools=(pellucor-cli curl curl-parallel pellucor-sync curl-sync curl-parallel-sync aria2c wget)
if [ -n "$before" ]; then tools=(pellucor-before "${tools[@]}"); fi
results="$work/results"
: >"$results"
for case in small big medium; do
  for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < ${#tools[@]}; i++)); do
    tool="${tools[$(((i + round) % ${#tools[@]}))]}"
    out="$work/out"
    rm -rf "$out"
    mkdir -p "$out"
    sync
    status=0
    command_for "$tool" "$case" "$out" >"$work/command.sh"
    # GNU time follows the children of the script; its own start costs a few milliseconds.
    /usr/bin/time -f "%e %M" -o "$work/time" bash "$work/command.sh" >/dev/null \
      2>"$work/stderr" || status=$?
    read -r wall rss_kib < <(tail -1 "$work/time")
    files=$(find "$out" -type f -not -name '*.aria2' | wc -l)
    bytes=$(find "$out" -type f -not -name '*.aria2' -printf '%s\n' | awk '{s+=$1} END {print s+0}')
    ok=ok
    if [ "$status" -ne 0 ] || [ "$files" -ne "$(case_files "$case")" ] ||
      [ "$bytes" -ne "$(case_bytes "$case")" ]; then
      ok="FAILED(exit $status, $files files, $bytes bytes)"
    fi
    echo "$case $tool $wall $rss_kib $(case_bytes "$case") $ok" >>"$results"
    rm -rf "$out"
  done
  done
done

# Resume: the large file, killed once half of it is there, then downloaded again.
out="$work/out"
rm -rf "$out"
mkdir -p "$out"
big_bytes=$(case_bytes big)
partial_bytes() {
  find "$out/.pellucor-partial" -name '*.part' -printf '%s\n' 2>/dev/null |
    awk '{s+=$1} END {print s+0}' || true
}
"$cli" download -q --to "$out" --min-size 0 --ext bin --connections "$n" "$work/big.txt" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  if [ "$(partial_bytes)" -ge $((big_bytes / 2)) ]; then break; fi
  sleep 0.02
done
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
kept=$(partial_bytes)
curl -s "$base/__reset" >/dev/null
/usr/bin/time -f "%e %M" -o "$work/time" "$cli" download -q --to "$out" --min-size 0 --ext bin \
  --connections "$n" "$work/big.txt" || true
read -r resume_wall _ < <(tail -1 "$work/time")
resent=$(curl -s "$base/__sent")
same=no
if cmp -s "$out/big.bin" "$work/serve/big/big.bin"; then same=yes; fi
echo "resume $kept $resent $big_bytes $resume_wall $same" >>"$results"

python3 - "$results" "$small_count" "$big_mib" "$medium_count" "$medium_mb" "$n" "$rounds" <<'PY'
import sys
path, small, big, mcount, mmb, n, rounds = sys.argv[1:]
rows, resume = {}, None
for line in open(path):
    parts = line.split(" ", 5)
    if parts[0] == "resume":
        kept, resent, size, wall, same = line.split()[1:]
        resume = (int(kept), int(resent), int(size), float(wall), same)
        continue
    case, tool, wall, rss, size, ok = parts
    row = (float(wall), int(rss) / 1024, int(size), ok.strip())
    if (case, tool) in rows:  # another round: the best time, the highest memory, any failure
        best = rows[(case, tool)]
        row = (min(best[0], row[0]), max(best[1], row[1]), row[2],
               row[3] if row[3] != "ok" else best[3])
    rows[(case, tool)] = row
labels = {"small": "(1) %s files of 3 KB, 20 ms each" % small,
          "big": "(2) 1 file of %s MiB" % big,
          "medium": "(3) %s files of %s MB" % (mcount, mmb)}
names = {"pellucor-cli": "pellucor-cli --connections %s" % n,
         "pellucor-sync": "pellucor-cli --connections %s --sync" % n,
         "pellucor-before": "pellucor-cli before (one at a time)",
         "curl": "curl, one after another", "curl-parallel": "curl --parallel-max %s" % n,
         "curl-sync": "curl, one after another, then sync",
         "curl-parallel-sync": "curl --parallel-max %s, then sync" % n,
         "aria2c": "aria2c -j %s" % n, "wget": "wget"}
print()
print("Best of %s runs of each tool, in an order rotated each round." % rounds)
print()
print("| case | tool | wall (s) | peak RSS (MiB) | MiB/s | check |")
print("|---|---|---|---|---|---|")
for case in ("small", "big", "medium"):
    for tool in ("pellucor-before", "pellucor-cli", "curl", "curl-parallel", "pellucor-sync", "curl-sync",
                 "curl-parallel-sync", "aria2c", "wget"):
        if (case, tool) not in rows:
            continue
        wall, rss, size, ok = rows[(case, tool)]
        rate = size / 1048576 / wall if wall > 0 else float("inf")
        print("| %s | %s | %.2f | %.1f | %.1f | %s |" % (labels[case], names[tool], wall, rss, rate, ok))
print()
def ratio(case, other, ours="pellucor-cli"):
    return rows[(case, ours)][0] / rows[(case, other)][0]
goals = []
r1 = ratio("small", "curl-parallel")
goals.append(("(1) wall time / curl --parallel's", "%.2f" % r1, "<= 1.2", r1 <= 1.2))
r2 = 1 / ratio("big", "curl")
rss2 = rows[("big", "pellucor-cli")][1]
goals.append(("(2) throughput / curl's", "%.2f" % r2, ">= 0.9", r2 >= 0.9))
goals.append(("(2) peak memory (MiB)", "%.1f" % rss2, "<= 64", rss2 <= 64))
r3 = ratio("medium", "curl-parallel")
goals.append(("(3) wall time / curl --parallel's", "%.2f" % r3, "<= 1.1", r3 <= 1.1))
# The same at equal durability: --sync against the others' files on disk too before they count
# as done. The disk's write speed bounds both.
r2s = 1 / ratio("big", "curl-sync", "pellucor-sync")
goals.append(("(2) --sync: throughput / (curl, then sync)'s", "%.2f" % r2s, ">= 0.9", r2s >= 0.9))
r3s = ratio("medium", "curl-parallel-sync", "pellucor-sync")
goals.append(("(3) --sync: wall time / (curl --parallel, then sync)'s", "%.2f" % r3s, "<= 1.1",
              r3s <= 1.1))
if resume:
    kept, resent, size, wall, same = resume
    share = resent / size
    goals.append(("(2) killed at %.0f%%, then run again: share fetched again" % (100 * kept / size),
                  "%.0f%% (%s)" % (100 * share, "identical file" if same == "yes" else "FILE DIFFERS"),
                  "<= 55%", share <= 0.55 and same == "yes"))
print("| goal | measured | wanted | met |")
print("|---|---|---|---|")
for name, value, wanted, met in goals:
    print("| %s | %s | %s | %s |" % (name, value, wanted, "yes" if met else "NO"))
PY
