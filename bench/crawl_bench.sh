#!/usr/bin/env bash
# Times a whole crawl with pellucor-cli, Wget and Wget2, each fetching every page of a site and
# none of its files, and prints the wall time, CPU time and peak memory of each side by side
# with their ratios to pellucor-cli's:
#   1. a generated site of 2,000 pages on loopback whose every response waits 20 ms
#      (bench/site_server.py), files linked as pdf, zip, png, js and css;
#   2. the same site with a slow tail: every response waits 5 ms, but every 100th page 1 s;
#      pellucor-cli with 4 and with 16 connections beside Wget2 with as many threads;
#   3. the Python 3.11 HTML documentation (package python3.11-doc) served by
#      "python3 -m http.server" on loopback, with the file extensions "png js css txt", also
#      with 8 connections (that server's listen queue holds 5);
#   4. one huge page of about 60 MiB, nothing but links, and one of plain text: the peak
#      memory of one page's scan.
# Wget uses its one connection, Wget2 its default threads. When pellucor-cli has the option
# --connections, it also crawls with --connections 1, and its File List and URL List must then
# be the same as with the default; likewise with --journal, whose cost (the median of
# JOURNAL_RUNS alternating runs with and without, default 3) and bytes per URL List entry are
# noted. The same crawl also runs through the main window (bench/window_crawl_bench) on the
# offscreen platform and, when xvfb-run is installed, under Xvfb, with the CPU time of the
# window's thread and the slowest key press posted meanwhile; and with decisions recorded,
# through pellucor-cli and the window, beside the plain crawl.
# A last table sets each goal beside what was measured.
# Installs what it lacks with apt-get; builds nothing: run scripts/build.sh (or point
# PELLUCOR_CLI at a pellucor-cli) first.
#
# Usage: bench/crawl_bench.sh [BUILD_DIR]       (default: build/)
# Environment: PELLUCOR_CLI (the binary), PAGES (generated pages, default 2000), DELAY_MS
#              (default 20), TIME_LIMIT (seconds one crawl may take, default 1800), BIG_MIB
#              (the huge pages' size, default 60), SITES (which of generated, slow-tail,
#              python-docs, huge-page to run; default all).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${PELLUCOR_CLI:-$build/src/cli/pellucor-cli}"
pages="${PAGES:-2000}"
delay_ms="${DELAY_MS:-20}"
time_limit="${TIME_LIMIT:-1800}"
big_mib="${BIG_MIB:-60}"
sites="${SITES:-generated slow-tail python-docs huge-page}"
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
# The help is read whole first: grep -q would stop reading early, and under pipefail the
# writer's broken pipe would count as "no such option".
crawl_help="$("$cli" crawl --help 2>&1 || true)"
if grep -q -- --connections <<<"$crawl_help"; then has_connections=1; fi
has_journal=0
if grep -q -- --journal <<<"$crawl_help"; then has_journal=1; fi

results="$work/results"
: >"$results"
notes="$work/notes"
: >"$notes"
decision_files="$work/decision-files" # site|lines|bytes of each --decisions file
: >"$decision_files"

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
  wget2*) cmd=(wget2 -q -r -l 0 -np -nd --delete-after -R "$reject" --robots=off -P "$out" "$@"
    "$url") ;;
  esac
  local status=0
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" timeout "$time_limit" "${cmd[@]}" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  local wall rss_kib user sys
  read -r wall rss_kib user sys < <(tail -1 "$work/time")
  local cpu
  cpu="$(python3 -c "print('%.2f' % ($user + $sys))")"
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
  local main_cpu="-" key_ms="-"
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
  echo "  $site $tool: ${wall} s, CPU $cpu s (window's thread $main_cpu s, slowest key $key_ms ms), $((rss_kib / 1024)) MiB, requests $requests, lists $lists, $check" >&2
}

# compare_lists SITE [OTHER]: the CLI's lists with OTHER (default: --connections 1) must equal
# those with the default.
compare_lists() {
  local site="$1" other="${2:---connections 1}"
  local one="$work/out/$site/pellucor-cli $other" default="$work/out/$site/pellucor-cli"
  local list name
  for list in urls files; do
    name=URL
    [ "$list" = files ] && name=File
    if cmp -s "$one/$list.txt" "$default/$list.txt"; then
      echo "$site: the $name List is the same with $other and with the default" >>"$notes"
    else
      echo "$site: the $name List DIFFERS between $other and the default" >>"$notes"
    fi
  done
}

# journal_run SITE URL EXTS STATS_URL: the crawl with --journal, its lists checked against the
# plain crawl's and the journal's bytes per URL List entry noted.
journal_run() {
  local site="$1" url="$2" exts="$3" stats_url="$4"
  local journal="$work/out/$site/crawl.journal"
  rm -f "$journal"
  crawl "$site" "pellucor-cli --journal" "$url" "$exts" "$stats_url" --journal "$journal"
  local kept="$work/out/$site/pellucor-cli --journal" plain="$work/out/$site/pellucor-cli"
  if cmp -s "$kept/urls.txt" "$plain/urls.txt" && cmp -s "$kept/files.txt" "$plain/files.txt"; then
    echo "$site: the lists are the same with --journal" >>"$notes"
  else
    echo "$site: the lists DIFFER with --journal" >>"$notes"
  fi
  local bytes entries
  bytes=$(stat -c %s "$journal")
  entries=$(($(wc -l <"$kept/urls.txt")))
  echo "$site: journal $bytes bytes for $entries URL List entries and $(($(wc -l <"$kept/files.txt"))) File List entries: $((bytes / (entries > 0 ? entries : 1))) bytes per URL List entry" >>"$notes"
}

# journal_cost SITE URL EXTS: the crawl without and with --journal, alternately, JOURNAL_RUNS
# times each; the medians of their wall times, since one pair moves by more than the journal
# costs on a busy machine.
journal_cost() {
  local site="$1" url="$2" exts="$3" runs="${JOURNAL_RUNS:-3}" i
  local plain=() kept=()
  for ((i = 0; i < runs; i++)); do
    for kind in plain kept; do
      local options=() journal="$work/cost.journal"
      rm -f "$journal"
      [ "$kind" = kept ] && options=(--journal "$journal")
      /usr/bin/time -f "%e" -o "$work/time" "$cli" crawl -q --ext "$exts" \
        --ignore-ext "$default_ignore $exts" --file-limit 999999999 --file-list /dev/null \
        "${options[@]}" "$url" >/dev/null 2>&1 || true
      if [ "$kind" = plain ]; then plain+=("$(tail -1 "$work/time")"); else kept+=("$(tail -1 "$work/time")"); fi
    done
  done
  python3 - "$site" "${plain[*]}" "${kept[*]}" "$work/journal_costs" >>"$notes" <<'PY'
import statistics, sys
site, plain, kept = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
a, b = statistics.median(plain), statistics.median(kept)
print("%s: journal cost over %d alternating runs each: median %.2f s without, %.2f s with (%+.1f%%)"
      % (site, len(plain), a, b, 100 * (b - a) / a))
with open(sys.argv[4], "a") as costs:
    print(site, a, b, file=costs)
PY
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
  echo "$site|$(wc -l <"$work/out/$site/decisions.tsv")|$(stat -c %s "$work/out/$site/decisions.tsv")" \
    >>"$decision_files"
  # Keeping the crawl in a journal as it goes: the same lists, and the journal's size.
  if ((has_journal)); then journal_run "$site" "$url" "$exts" "$stats_url"; fi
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

wants() { [[ " $sites " == *" $1 "* ]]; }

# start_site_server ARGS...: bench/site_server.py on a port of its own; sets port.
start_site_server() {
  rm -f "$work/port"
  python3 "$root/bench/site_server.py" "$@" "$work/port" &
  server_pid=$!
  for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
  port="$(cat "$work/port")"
  wait_for_port 127.0.0.1 "$port"
  wget -q -O /dev/null "http://127.0.0.1:$port/_stats" # starts the counts at zero
}

# 1. The generated site.
if wants generated; then
  echo "Generated site: $pages pages, ${delay_ms} ms per response" >&2
  start_site_server "$pages" --delay-ms "$delay_ms"
  run_site generated "http://127.0.0.1:$port/" "pdf zip png js css" "http://127.0.0.1:$port/_stats"
  if ((has_journal)); then
    journal_cost generated "http://127.0.0.1:$port/" "pdf zip png js css"
  fi
  stop_server
fi

# 2. The slow tail: pellucor-cli and Wget2 at equal numbers of connections.
if wants slow-tail; then
  echo "Slow-tail site: $pages pages, 5 ms per response, every 100th page 1 s" >&2
  start_site_server "$pages" --delay-ms 5 --slow-every 100 --slow-ms 1000
  url="http://127.0.0.1:$port/"
  stats="http://127.0.0.1:$port/_stats"
  exts="pdf zip png js css"
  crawl slow-tail pellucor-cli "$url" "$exts" "$stats"
  for n in 4 16; do
    crawl slow-tail "pellucor-cli --connections $n" "$url" "$exts" "$stats" --connections "$n"
    compare_lists slow-tail "--connections $n"
    crawl slow-tail "wget2 --max-threads $n" "$url" "$exts" "$stats" --max-threads "$n"
  done
  stop_server
fi

# 3. The Python documentation.
if wants python-docs; then
  echo "Python 3.11 documentation from $docs" >&2
  port="$(free_port)"
  : >"$work/docs.log"
  python3 -m http.server --bind 127.0.0.1 --directory "$docs" "$port" >/dev/null 2>>"$work/docs.log" &
  server_pid=$!
  wait_for_port 127.0.0.1 "$port"
  log_counts ""
  run_site python-docs "http://127.0.0.1:$port/" "png js css txt" "log:$work/docs.log"
  if ((has_connections)); then
    crawl python-docs "pellucor-cli --connections 8" "http://127.0.0.1:$port/" "png js css txt" \
      "log:$work/docs.log" --connections 8
    compare_lists python-docs "--connections 8"
  fi
  stop_server
fi

# 4. One huge page: the peak memory of its scan.
if wants huge-page; then
  echo "Huge pages of about $big_mib MiB" >&2
  start_site_server 1 --delay-ms 0 --big-mib "$big_mib"
  wget -q -O /dev/null "http://127.0.0.1:$port/big/links.html" # made once, before the timing
  wget -q -O /dev/null "http://127.0.0.1:$port/big/text.html"
  for page in links text; do
    crawl huge-page "pellucor-cli $page" "http://127.0.0.1:$port/big/$page.html" pdf "" \
      --max-page-size $(((big_mib + 4) * 1024 * 1024))
  done
  stop_server
fi

touch "$work/journal_costs"
python3 - "$results" "$pages" "$delay_ms" "$big_mib" "$decision_files" "$work/journal_costs" <<'PY'
import sys
path, pages, delay, big_mib = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rows = [line.rstrip("\n").split("|") for line in open(path)]
rows = [r + ["-"] * (10 - len(r)) for r in rows]
decision_files = [line.rstrip("\n").split("|") for line in open(sys.argv[5])]
labels = {"generated": "generated, %s pages, %s ms" % (pages, delay),
          "slow-tail": "slow tail, %s pages" % pages,
          "python-docs": "Python 3.11 docs",
          "huge-page": "one page of %d MiB" % big_mib}
print()
print("%-28s %-30s %9s %8s %9s %8s %8s %8s %7s  %-16s %-14s %s" % (
    "site", "tool", "wall (s)", "CPU (s)", "peak MiB", "time x", "memory x", "main CPU",
    "key ms", "requests p/f/o", "URLs/files", "check"))
for site in labels:
    mine = [r for r in rows if r[0] == site and r[1] == "pellucor-cli"]
    base = (float(mine[0][2]), int(mine[0][3])) if mine else None
    for r in (r for r in rows if r[0] == site):
        wall, rss = float(r[2]), int(r[3])
        ratio_t = "%.3g" % (wall / base[0]) if base and base[0] > 0 else "-"
        ratio_m = "%.3g" % (rss / base[1]) if base and base[1] > 0 else "-"
        print("%-28s %-30s %9.2f %8s %9.1f %8s %8s %8s %7s  %-16s %-14s %s" % (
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

def row(site, tool):
    found = [r for r in rows if r[0] == site and r[1] == tool]
    return found[0] if found else None

goals = []
def ratio(name, site, tool, other, column, limit):
    a, b = row(site, tool), row(site, other)
    if not a or not b:
        return
    value = float(a[column]) / float(b[column]) if float(b[column]) > 0 else float("inf")
    goals.append((name, "%.2f" % value, "<= %.2f" % limit, "met" if value <= limit else "MISSED"))

ratio("slow tail, 4 connections: wall / Wget2's", "slow-tail", "pellucor-cli --connections 4",
      "wget2 --max-threads 4", 2, 1.2)
ratio("slow tail, 16 connections: wall / Wget2's", "slow-tail", "pellucor-cli --connections 16",
      "wget2 --max-threads 16", 2, 1.2)
ratio("docs, 8 connections: wall / 4 connections'", "python-docs", "pellucor-cli --connections 8",
      "pellucor-cli", 2, 1.5)
ratio("docs: CPU / Wget2's", "python-docs", "pellucor-cli", "wget2", 7, 2.0)
ratio("docs: peak memory / Wget2's", "python-docs", "pellucor-cli", "wget2", 3, 2.0)
for page in ("links", "text"):
    r = row("huge-page", "pellucor-cli " + page)
    if r:
        # One page's scan: at most 4 x its size + 64 MiB.
        limit = 4 * big_mib + 64
        used = int(r[3]) / 1024
        goals.append(("one %d MiB page of %s: peak MiB" % (big_mib, page), "%.0f" % used,
                      "<= %d" % limit, "met" if used <= limit else "MISSED"))
for site in ("generated", "python-docs"):
    for window in ("pellucor window", "pellucor window, xvfb"):
        ratio("%s, %s: wall / the CLI's" % (site, window[9:]), site, window,
              "pellucor-cli", 2, 1.2)
    ratio("%s: --decisions wall / without" % site, site, "pellucor-cli --decisions",
          "pellucor-cli", 2, 1.3)
    for r in rows:
        if r[0] == site and r[1].startswith("pellucor window") and r[9] != "-":
            goals.append(("%s, %s: slowest key (ms)" % (site, r[1]), r[9], "<= 50",
                          "met" if float(r[9]) <= 50 else "MISSED"))
for site, lines, size in decision_files:
    goals.append(("%s: --decisions file (MB, %s lines)" % (site, lines),
                  "%.1f" % (int(size) / 1e6), "< 50", "met" if int(size) < 50e6 else "MISSED"))
for line in open(sys.argv[6]):
    site, plain, kept = line.split()
    cost = 100 * (float(kept) - float(plain)) / float(plain) if float(plain) > 0 else float("inf")
    goals.append(("%s: journal's cost in wall time (%%)" % site, "%+.1f" % cost, "<= 5",
                  "met" if cost <= 5 else "MISSED"))
if goals:
    print()
    print("%-58s %10s %10s  %s" % ("goal", "measured", "wanted", ""))
    for g in goals:
        print("%-58s %10s %10s  %s" % g)
PY
cat "$notes"
