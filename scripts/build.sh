#!/usr/bin/env bash
# Configures and builds Pellucor into build/ (Release, two jobs). Arguments name the targets to
# build; none builds everything, the tests included.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
launcher=()
# ccache, when present, makes rebuilds in fresh clones cheap; nothing depends on it.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
# The configure step speaks: a first build takes minutes, and a newcomer should see it working.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build" -j2 "${targets[@]}"
