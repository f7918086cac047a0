#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it before it can land: its
# control data, its file list, its desktop entry, its programs run from a throw-away root, what
# lintian says of it (no error, no hardening tag), and that apt can resolve its dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
fail() { echo "check-deb: $*" >&2; exit 1; }

cmake --preset release >/dev/null
rm -f "$build"/orvantis_*.deb
cmake --build --preset release --target package
deb=$(ls "$PWD/$build"/orvantis_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for pkg in libqt6widgets6 libqt6gui6 libsdl2-2.0-0 libjpeg62-turbo zlib1g libarchive13 fonts-ipafont-gothic; do
  grep -qw -- "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = orvantis ] || fail "the package is not named orvantis"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" == ?*" <"?*@?*">" ]] || fail "the maintainer has no address: $maintainer"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/orvantis usr/bin/orvantis-tool usr/share/applications/orvantis.desktop \
         usr/share/icons/hicolor/scalable/apps/orvantis.svg \
         usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/orvantis.png \
         usr/share/man/man1/orvantis.1.gz usr/share/man/man1/orvantis-tool.1.gz \
         usr/share/doc/orvantis/copyright usr/share/doc/orvantis/LICENSE usr/share/doc/orvantis/changelog.gz \
         usr/share/orvantis/sample/Data/Shell00.GDT usr/share/orvantis/sample/Data/HS012.JDT \
         usr/share/orvantis/sample/Orvantis.ini usr/share/orvantis/sample/System/CLICKWAV.DAT; do
  grep -qx -- "./$f" <<<"$files" || fail "missing $f"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/orvantis.desktop"
grep -qx 'Exec=orvantis %f' "$root/usr/share/applications/orvantis.desktop" || fail "the desktop entry passes no file"
# The man page names the sample where the package puts it.
zcat "$root/usr/share/man/man1/orvantis.1.gz" | grep -q '/usr/share/orvantis/sample' ||
  fail "the man page does not name /usr/share/orvantis/sample"
! zgrep -q ORV_INSTALLED_SAMPLE "$root/usr/share/man/man1/orvantis.1.gz" || fail "the man page's sample path was left unfilled"
! ldd "$root/usr/bin/orvantis" "$root/usr/bin/orvantis-tool" | grep 'not found' || fail "a library is missing"
"$root/usr/bin/orvantis" --version
"$root/usr/bin/orvantis-tool" --help >/dev/null
[ "$("$root/usr/bin/orvantis-tool" --version)" = "$("$root/usr/bin/orvantis" --version | sed 's/^orvantis /orvantis-tool /')" ] ||
  fail "orvantis-tool --version does not say the package's version"
"$root/usr/bin/orvantis-tool" ini-read "$root/usr/share/orvantis/sample/Orvantis.ini" VimoShow MaxPage 0 |
  grep -qx 12 || fail "the sample's page count does not read"
# The unpacked program, started as from the menu, opens its launcher on the sample beside it:
# still running after a few seconds and silent on standard error (what it cannot do is said
# there).
mkdir -m 700 "$root/xdg"
env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$root/xdg" XDG_CONFIG_HOME="$root/config" \
  ORVANTIS_MEDIA_ROOTS= "$root/usr/bin/orvantis" 2>"$root/stderr" &
player=$!
sleep 3
kill -0 "$player" 2>/dev/null || fail "the unpacked program ended: $(cat "$root/stderr")"
kill "$player"
wait "$player" || true
# Qt's offscreen platform says what it cannot do for a window (size hints); no desktop shows that.
said=$(grep -v '^This plugin does not support' "$root/stderr" || true)
[ -z "$said" ] || fail "the unpacked program said: $said"
# lintian: no error, and none of the hardening tags (checked calls, read-only relocations bound
# at start). It warns when run as root; that line is not about the package.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"
lintian --tag-display-limit 0 -I "$deb" 2>&1 | grep -v '^running with root privileges' >"$root/lintian" || true
if grep -E '^E: |hardening-' "$root/lintian"; then fail "lintian: $(grep -cE '^E: |hardening-' "$root/lintian") problems"; fi
# apt resolves what the package needs (a simulation: nothing is installed).
apt-get install -s "$deb" >/dev/null || fail "apt cannot install $deb"
echo "check-deb: $deb is good"
