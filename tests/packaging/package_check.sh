#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: its file list, its dependencies,
# the AppStream metadata and desktop entry it installs, and that both programs start from the
# unpacked package against the system's libraries alone.
# Usage: package_check.sh BUILD_DIR     Exit 77 (skipped) only when a packaging tool is missing.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/pellucor-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps appstreamcli; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(ls "$work"/out/*.deb)"
echo "package: $(basename "$deb")"

dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/pellucor ./usr/bin/pellucor-cli \
            ./usr/share/applications/pellucor.desktop \
            ./usr/share/icons/hicolor/scalable/apps/pellucor.svg \
            ./usr/share/metainfo/example.kestrix.Pellucor.metainfo.xml \
            ./usr/share/doc/pellucor/license.txt; do
  grep -qx -- "$path" "$work/contents" || fail "$path is not in the package"
done
# Nothing of the build tree or the tests goes along.
if grep -E 'test|/build/' "$work/contents"; then fail "test or build files in the package"; fi

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6svg6 libcurl4 libsqlite3-0 qt6-qpa-plugins; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed"
done
[ "$(dpkg-deb -f "$deb" Package)" = pellucor ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
# Every dependency is a package this system knows (installed, or available to apt).
for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | sort -u); do
  dpkg-query -W "$name" >/dev/null 2>&1 || apt-cache show "$name" >/dev/null 2>&1 \
    || fail "dependency $name is unknown"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.kestrix.Pellucor.metainfo.xml" \
  || fail "appstreamcli validate"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/pellucor.desktop" || fail "desktop entry"
else
  echo "note: desktop-file-validate not installed; desktop entry checked by hand only"
fi
grep -qx 'Categories=Network;FileTransfer;' "$root/usr/share/applications/pellucor.desktop" \
  || fail "desktop entry category"

# Started from the unpacked package: the system's libraries only, no build-tree paths.
for program in pellucor pellucor-cli; do
  if ldd "$root/usr/bin/$program" | grep 'not found'; then fail "$program misses a library"; fi
  if readelf -d "$root/usr/bin/$program" | grep -E 'RPATH|RUNPATH'; then fail "$program keeps a build path"; fi
done
"$root/usr/bin/pellucor-cli" --version | grep -q Pellucor || fail "pellucor-cli --version"
mkdir -p "$work/home"
set +e
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
  PELLUCOR_MAKER_HOST=127.0.0.1:9 timeout 4 "$root/usr/bin/pellucor" >"$work/gui.log" 2>&1
status=$?
set -e
# Still running when the time was up: it started and sat waiting for the user.
[ "$status" -eq 124 ] || { cat "$work/gui.log" >&2; fail "pellucor ended with status $status"; }
echo "package check passed"
