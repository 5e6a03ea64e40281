#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pellucor.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" pellucor pellucor-cli
if [ -x "$root/build/src/ui/pellucor" ]; then
  exec "$root/build/src/ui/pellucor" "$@"
fi
exec "$root/build/src/cli/pellucor-cli" --help
