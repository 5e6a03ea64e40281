#!/usr/bin/env bash
# Configures and builds Pellucor into build/ (Release, two jobs). Arguments name the targets to
# build; none builds everything, the tests included.
#
# A first build compiles everything, which takes many minutes on two cores; later builds redo
# only what changed. On a terminal the build keeps to one line that shows how far it is (its
# percentage and the file at hand) and prints warnings and errors in full; written to a file or
# a pipe, make's own output passes unchanged.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
launcher=()
# ccache, when present, makes rebuilds in fresh clones cheap; nothing depends on it.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
# PELLUCOR_WERROR=ON in the environment makes warnings errors (CI sets it); unset leaves the
# build folder's own choice.
werror=()
if [ -n "${PELLUCOR_WERROR:-}" ]; then
  werror=(-DPELLUCOR_WERROR="$PELLUCOR_WERROR")
fi
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  echo "First build of Pellucor in $root/build: this takes many minutes on two cores."
fi
# The configure step speaks: a first build takes minutes, and a newcomer should see it working.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${werror[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done

if [ ! -t 1 ]; then
  exec cmake --build "$root/build" -j2 "${targets[@]}"
fi

# make's lines "[ 42%] Building CXX object src/core/CMakeFiles/x.dir/text/y.cpp.o" become one
# line "Building 42%  y.cpp", rewritten in place; its bookkeeping lines are dropped; anything
# else (a warning, an error, a message of a build step) is printed whole on lines of its own.
cmake --build "$root/build" -j2 "${targets[@]}" 2>&1 | awk '
  function finish_line() { if (open) { printf "\n"; open = 0 } }
  /^\[ *[0-9]+%\] / {
    percent = $0; sub(/^\[ */, "", percent); sub(/%\].*/, "", percent)
    what = $0; sub(/^\[ *[0-9]+%\] /, "", what)
    name = what
    if (what ~ /^Building/) { n = split(what, parts, "/"); name = parts[n]; sub(/\.o$/, "", name) }
    printf "\rBuilding %3d%%  %s\033[K", percent, name
    open = 1; fflush(); next
  }
  /^(Consolidate compiler generated dependencies|Scanning dependencies|g?make(\[[0-9]+\])?: (Entering|Leaving) directory)/ { next }
  { finish_line(); print; fflush() }
  END { finish_line() }
'
echo "Build finished: $root/build"
