#!/usr/bin/env bash
# Takes every picture that docs/ holds, under Xvfb, from a loopback site and a world of its own
# (fresh HOME and XDG folders, so no remembered window size or settings change a picture).
#
#   scripts/screenshots.sh [OUTPUT_FOLDER]   (default: docs/)
#
# Into docs/ it writes exactly the pictures listed below and removes any other .png there, so
# docs/ never keeps a picture of a window that no longer looks like that. Into another folder
# it only writes the pictures. Nothing is written unless every picture could be taken.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
docs="$root/docs"
out="${1:-$docs}"

# Each picture and the README's words for it.
pictures=(
  main-window.png                 # after a crawl of a small site
  main-window-first-start.png     # at the first start: only the URL List until the first Start
  main-window-options.png         # Show Options checked
  main-window-downloading.png     # while a large file downloads
  main-window-after-download.png  # after a download in which one file failed
  grabber-window.png              # the URL grabber after a grab, with the scope it opens with
  source-viewer.png               # the page source viewer
  source-viewer-utf8.png          # the same page after UTF8 to ANSI
  feedback-form.png               # the feedback form
  about-box.png                   # the about box
  update-popup.png                # the update popup
)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" ui_screenshots grabber_screenshot auxiliary_screenshots update_popup_test

shots="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-shots.XXXXXX")"
trap 'rm -rf "$shots"' EXIT
run() {
  # One X server per program (-a picks a free display); C.UTF-8 numbers and texts; umask and
  # folders as in the tests.
  env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 PELLUCOR_MAKER_HOST=www.kestrix.example \
    xvfb-run -a -s "-screen 0 1280x900x24" \
    "$root/tests/support/hermetic_run.sh" "$@"
}
tests="$root/build/tests/ui"
run "$tests/ui_screenshots" "$shots"
run "$tests/grabber_screenshot" "$shots"
run "$tests/auxiliary_screenshots" "$shots"
PELLUCOR_SCREENSHOT_DIR="$shots" run "$tests/update_popup_test" --gtest_filter=UpdatePopup.Picture

missing=0
for picture in "${pictures[@]}"; do
  if [ ! -s "$shots/$picture" ]; then
    echo "missing: $picture" >&2
    missing=1
  fi
done
for made in "$shots"/*.png; do
  name="$(basename "$made")"
  if [[ " ${pictures[*]} " != *" $name "* ]]; then
    echo "not in the list of pictures: $name" >&2
    missing=1
  fi
done
if [ "$missing" -ne 0 ]; then
  echo "No picture was written." >&2
  exit 1
fi

mkdir -p "$out"
if [ "$(cd "$out" && pwd)" = "$docs" ]; then
  for old in "$docs"/*.png; do
    [ -e "$old" ] || continue
    name="$(basename "$old")"
    if [[ " ${pictures[*]} " != *" $name "* ]]; then
      rm -f -- "$old"
      echo "removed $old"
    fi
  done
fi
for picture in "${pictures[@]}"; do
  cp -- "$shots/$picture" "$out/$picture"
done
echo "${#pictures[@]} pictures in $out"
