#!/usr/bin/env bash
# Pictures of the main window (idle, after a crawl of a loopback site, with the options shown),
# taken under Xvfb. Usage: scripts/screenshots.sh [OUTPUT_FOLDER]  (default: docs/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j2 --target ui_screenshots
xvfb-run -a -s "-screen 0 1280x900x24" "$root/build/tests/ui/ui_screenshots" "$out"
# The source viewer, the feedback form and the about box.
cmake --build "$root/build" -j2 --target auxiliary_screenshots
xvfb-run -a -s "-screen 0 1280x900x24" "$root/build/tests/ui/auxiliary_screenshots" "$out"
