#!/usr/bin/env bash
# Grabs one page of about 5 MB holding 50,000 links (href, src and data-src values, both quote
# characters) from a loopback server with pellucor-cli and prints the wall
# time of each run and the number of links listed. The page is fetched twice per run (the
# redirect pre-check and the run itself), as the grabber window does. The grabber's own work
# without the network is timed by the grab_scan_bench program (bench/grab_scan_bench.cpp).
#
# Usage: bench/grab_bench.sh [BUILD_DIR]       (default: build/)
# Environment: PELLUCOR_CLI (the binary), REPEAT (runs, default 5), LINKS (default 50000).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${PELLUCOR_CLI:-$build/src/cli/pellucor-cli}"
repeat="${REPEAT:-5}"
links="${LINKS:-50000}"

if [ ! -x "$cli" ]; then
  echo "No pellucor-cli at $cli: build it first (scripts/build.sh)." >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-grab-bench.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/serve"
python3 - "$work/serve/page.html" "$links" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
filler = "<p>Lorem ipsum dolor sit amet, consectetur elit.</p>"
# Each kind in its own block, in the order a pass looks for them, so every value is found.
kinds = [
    '<a class="item" href="p{0}.html">{0}</a>',
    '<img alt="" src="/img/i{0}.png">',
    '<div data-src="../lazy/l{0}.jpg"></div>',
    "<a href='//cdn.bench.test/c{0}.css'>c</a>",
]
with open(path, "w") as out:
    out.write('<html><head><base href="/base/"></head><body>\r\n')
    quarter = count // 4
    for k, kind in enumerate(kinds):
        for i in range(quarter if k < 3 else count - 3 * quarter):
            out.write(filler + kind.format(i) + "\r\n")
    out.write("</body></html>\r\n")
PY
echo "page: $(stat -c %s "$work/serve/page.html") bytes, $links links"

python3 "$root/bench/file_server.py" "$work/serve" "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/page.html"

for run in $(seq "$repeat"); do
  start=$(date +%s.%N)
  count=$("$cli" grab "$url" 2>/dev/null | wc -l)
  end=$(date +%s.%N)
  printf 'run %d: %.3f s, %d links\n' "$run" "$(echo "$end - $start" | bc)" "$count"
done
