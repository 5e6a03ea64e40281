#!/usr/bin/env bash
# Runs one test program in a world of its own: a fresh HOME and fresh XDG folders, removed
# afterwards. Nothing a user or an earlier run left in the per-user folders (a file dialog's
# remembered names, a settings.ini) can change a result, and nothing a test does stays there.
set -uo pipefail
world="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-test.XXXXXX")" || exit 1
trap 'rm -rf "$world"' EXIT
mkdir -p "$world/home" "$world/config" "$world/data" "$world/cache" "$world/runtime"
chmod 700 "$world/runtime"
export HOME="$world/home"
export XDG_CONFIG_HOME="$world/config"
export XDG_DATA_HOME="$world/data"
export XDG_CACHE_HOME="$world/cache"
export XDG_RUNTIME_DIR="$world/runtime"
export TMPDIR="$world"
# Folders the tests make are writable by their owner alone, as with most users' umask: a
# program folder that others can write keeps no settings.ini, whatever the caller's umask.
umask 022
"$@"
