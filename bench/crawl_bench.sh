#!/usr/bin/env bash
# Times a whole crawl with pellucor-cli, Wget and Wget2, each fetching every page of a site and
# none of its files, and prints the wall time and peak memory of each side by side with their
# ratios to pellucor-cli's:
#   1. a generated site of 2,000 pages on loopback whose every response waits 20 ms
#      (bench/site_server.py), files linked as pdf, zip, png, js and css;
#   2. the Python 3.11 HTML documentation (package python3.11-doc) served by
#      "python3 -m http.server" on loopback, with the file extensions "png js css txt".
# Wget uses its one connection, Wget2 its default threads. When pellucor-cli has the option
# --connections, it also crawls with --connections 1, and its File List and URL List must then
# be the same as with the default. The same crawl also runs through the main window
# (bench/window_crawl_bench) on the offscreen platform and, when xvfb-run is installed, under
# Xvfb, with the CPU time of the window's thread and the slowest key press posted meanwhile;
# and with decisions recorded, through pellucor-cli and the window, beside the plain crawl.
# Installs what it lacks with apt-get; builds nothing: run scripts/build.sh (or point
# PELLUCOR_CLI at a pellucor-cli) first.
#
# Usage: bench/crawl_bench.sh [BUILD_DIR]       (default: build/)
# Environment: PELLUCOR_CLI (the binary), PAGES (generated pages, default 2000), DELAY_MS
#              (default 20), TIME_LIMIT (seconds one crawl may take, default 1800).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${PELLUCOR_CLI:-$build/src/cli/pellucor-cli}"
pages="${PAGES:-2000}"
delay_ms="${DELAY_MS:-20}"
time_limit="${TIME_LIMIT:-1800}"
docs=/usr/share/doc/python3.11/html

if [ ! -x "$cli" ]; then
  echo "No pellucor-cli at $cli: build it first (scripts/build.sh)." >&2
  exit 1
fi

# The tools we compare with, GNU time and the documentation, from Debian's packages.
missing=()
command -v wget >/dev/null || missing+=(wget)
command -v wget2 >/dev/null || missing+=(wget2)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
[ -f "$docs/index.html" ] || missing+=(python3.11-doc)
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
if [ ! -f "$docs/index.html" ]; then
  echo "No Python documentation in $docs (is /usr/share/doc excluded from installs?)." >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-crawl-bench.XXXXXX")"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for_port HOST PORT: until a connection is accepted (at most 10 s).
wait_for_port() {
  python3 - "$1" "$2" <<'PY'
import socket, sys, time
deadline = time.time() + 10
while time.time() < deadline:
    try:
        socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=1).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# log_counts EXTS: sets log_result to the page, file and other requests in the documentation
# server's log since the last call ("/" and .html are pages; a path ending in one of EXTS,
# query aside, a file).
log_seen=0
log_result=""
log_counts() {
  local total
  total=$(grep -ac '"GET ' "$work/docs.log" || true)
  log_result="$({ grep -a '"GET ' "$work/docs.log" || true; } | tail -n +"$((log_seen + 1))" | awk -v exts="$1" '
    BEGIN { n = split(exts, e, " ") }
    { path = $7; sub(/[?#].*/, "", path); kind = "other"
      if (path ~ /\/$/ || path ~ /\.html$/) kind = "page"
      for (i = 1; i <= n; i++) if (substr(path, length(path) - length(e[i])) == "." e[i]) kind = "file"
      count[kind]++ }
    END { printf "%d/%d/%d", count["page"], count["file"], count["other"] }')"
  log_seen=$total
}

default_ignore="css ico jpg jpeg png gif bmp svg tif tiff webp js exe zip rar 7z apk dmg pdf doc docx xls xlsx ppt pptx"
has_connections=0
if "$cli" crawl --help 2>&1 | grep -q -- --connections; then has_connections=1; fi

results="$work/results"
: >"$results"
notes="$work/notes"
: >"$notes"

# crawl SITE TOOL URL EXTS STATS_URL [CLI_OPTIONS...]: one timed crawl, appended to results.
crawl() {
  local site="$1" tool="$2" url="$3" exts="$4" stats_url="$5"
  shift 5
  local out="$work/out/$site/$tool"
  rm -rf "$out"
  mkdir -p "$out"
  local reject="${exts// /,}"
  local cmd=()
  case "$tool" in
  pellucor-cli*)
    # The file extensions are also ignored as pages, as Wget's -R does.
    cmd=("$cli" crawl -q --ext "$exts" --ignore-ext "$default_ignore $exts" --file-limit 999999999
      --url-list "$out/urls.txt" --file-list "$out/files.txt" "$@" "$url")
    ;;
  "pellucor window"*)
    # The same crawl through the main window: offscreen, or under Xvfb on a real X server.
    cmd=("$build/bench/window_crawl_bench" "$url" "$exts" "$default_ignore $exts" "$@")
    if [[ "$tool" == *xvfb* ]]; then
      cmd=(xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "${cmd[@]}")
    fi
    ;;
  wget) cmd=(wget -q -r -l 0 -np -nd --delete-after -R "$reject" -P "$out" "$url") ;;
  wget2) cmd=(wget2 -q -r -l 0 -np -nd --delete-after -R "$reject" --robots=off -P "$out" "$url") ;;
  esac
  local status=0
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" timeout "$time_limit" "${cmd[@]}" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  local wall rss_kib user sys
  read -r wall rss_kib user sys < <(tail -1 "$work/time")
  local cpu main_cpu="-" key_ms="-"
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
  local requests="-"
  if [[ "$stats_url" == log:* ]]; then
    log_counts "$exts"
    requests="$log_result"
  elif [ -n "$stats_url" ]; then
    requests="$(wget -q -O - "$stats_url" | tr ' ' '/')"
  fi
  local check="ok"
  if [ "$status" -eq 124 ]; then
    check="stopped after ${time_limit} s"
  elif [ "$status" -ne 0 ] && [[ "$tool" == pellucor-cli* ]]; then
    check="exit $status"
  elif [ "$status" -ne 0 ]; then
    check="exit $status" # Wget's 8 means some request got an error status (a 404)
  fi
  local lists="-"
  if [[ "$tool" == pellucor-cli* ]] && [ -f "$out/urls.txt" ]; then
    lists="$(($(wc -l <"$out/urls.txt")))/$(($(wc -l <"$out/files.txt")))"
  elif [[ "$tool" == "pellucor window"* ]] && [ -s "$work/stdout" ]; then
    # Its own line: seconds from Start to idle (start-up and Xvfb left out), list lengths, CPU
    # of the window's thread, slowest and median key press.
    local seconds urls files key_median
    read -r seconds urls files main_cpu key_ms key_median <"$work/stdout"
    wall="$seconds"
    lists="$urls/$files"
  fi
  echo "$site|$tool|$wall|$rss_kib|$requests|$lists|$check|$cpu|$main_cpu|$key_ms" >>"$results"
  echo "  $site $tool: ${wall} s, CPU ${cpu} s (window's thread ${main_cpu} s, slowest key ${key_ms} ms), $((rss_kib / 1024)) MiB, requests $requests, lists $lists, $check" >&2
}

# The CLI's lists with --connections 1 must equal those with the default.
compare_lists() {
  local site="$1"
  local one="$work/out/$site/pellucor-cli --connections 1" default="$work/out/$site/pellucor-cli"
  local list name
  for list in urls files; do
    name=URL
    [ "$list" = files ] && name=File
    if cmp -s "$one/$list.txt" "$default/$list.txt"; then
      echo "$site: the $name List is the same with --connections 1 and with the default" >>"$notes"
    else
      echo "$site: the $name List DIFFERS between --connections 1 and the default" >>"$notes"
    fi
  done
}

run_site() {
  local site="$1" url="$2" exts="$3" stats_url="$4"
  crawl "$site" pellucor-cli "$url" "$exts" "$stats_url"
  if ((has_connections)); then
    crawl "$site" "pellucor-cli --connections 1" "$url" "$exts" "$stats_url" --connections 1
    compare_lists "$site"
  fi
  # Recording why every link was taken or left, written to a file.
  crawl "$site" "pellucor-cli --decisions" "$url" "$exts" "$stats_url" \
    --decisions "$work/out/$site/decisions.tsv"
  echo "$site: --decisions wrote $(wc -l <"$work/out/$site/decisions.tsv") lines, $(($(stat -c %s "$work/out/$site/decisions.tsv") / 1024)) KiB" >>"$notes"
  if [ -x "$build/bench/window_crawl_bench" ]; then
    crawl "$site" "pellucor window" "$url" "$exts" "$stats_url"
    crawl "$site" "pellucor window, decisions" "$url" "$exts" "$stats_url" --decisions
    if command -v xvfb-run >/dev/null; then
      crawl "$site" "pellucor window, xvfb" "$url" "$exts" "$stats_url"
    fi
  fi
  crawl "$site" wget "$url" "$exts" "$stats_url"
  crawl "$site" wget2 "$url" "$exts" "$stats_url"
}

if ((!has_connections)); then
  echo "pellucor-cli has no --connections option yet: the comparison of its lists with one connection and with the default is skipped." >>"$notes"
fi

# 1. The generated site.
echo "Generated site: $pages pages, ${delay_ms} ms per response" >&2
python3 "$root/bench/site_server.py" "$pages" "$work/port" "$delay_ms" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
wait_for_port 127.0.0.1 "$port"
wget -q -O /dev/null "http://127.0.0.1:$port/_stats" # starts the counts at zero
run_site generated "http://127.0.0.1:$port/" "pdf zip png js css" "http://127.0.0.1:$port/_stats"
stop_server

# 2. The Python documentation.
echo "Python 3.11 documentation from $docs" >&2
port="$(free_port)"
: >"$work/docs.log"
python3 -m http.server --bind 127.0.0.1 --directory "$docs" "$port" >/dev/null 2>>"$work/docs.log" &
server_pid=$!
wait_for_port 127.0.0.1 "$port"
log_counts ""
run_site python-docs "http://127.0.0.1:$port/" "png js css txt" "log:$work/docs.log"
stop_server

python3 - "$results" "$pages" "$delay_ms" <<'PY'
import sys
path, pages, delay = sys.argv[1], sys.argv[2], sys.argv[3]
rows = [line.rstrip("\n").split("|") for line in open(path)]
labels = {"generated": "generated, %s pages, %s ms" % (pages, delay), "python-docs": "Python 3.11 docs"}
print()
print("%-28s %-28s %9s %8s %9s %8s %8s %8s %8s  %-16s %-14s %s" % (
    "site", "tool", "wall (s)", "CPU (s)", "peak MiB", "time x", "memory x", "main CPU", "key ms",
    "requests p/f/o", "URLs/files", "check"))
for site in ("generated", "python-docs"):
    mine = [r for r in rows if r[0] == site and r[1] == "pellucor-cli"]
    base = (float(mine[0][2]), int(mine[0][3])) if mine else None
    for r in (r for r in rows if r[0] == site):
        wall, rss = float(r[2]), int(r[3])
        ratio_t = "%.3g" % (wall / base[0]) if base and base[0] > 0 else "-"
        ratio_m = "%.3g" % (rss / base[1]) if base and base[1] > 0 else "-"
        print("%-28s %-28s %9.2f %8s %9.1f %8s %8s %8s %8s  %-16s %-14s %s" % (
            labels[site], r[1], wall, r[7], rss / 1024, ratio_t, ratio_m, r[8], r[9], r[4], r[5],
            r[6]))
print()
print("time x and memory x: the tool's wall time and peak memory divided by pellucor-cli's.")
print("The window's wall time is its own, from Start until it is idle again (its start-up and Xvfb's")
print("left out). main CPU: the CPU time of the window's thread in that time; key ms: the slowest of")
print("the key presses posted to the window every 100 ms during the crawl, until it handled each.")
print("requests p/f/o: page, file and other requests the server answered during the run (for the")
print("documentation counted from its log: a file is a path ending in a listed extension, query aside).")
print("URLs/files: the lines of pellucor-cli's URL List and File List.")
PY
cat "$notes"
