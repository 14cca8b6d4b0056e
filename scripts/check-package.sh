#!/usr/bin/env bash
# check-package.sh BUILD_DIR: makes the Debian package of a built tree, installs it and tries what
# was installed: the programs start, the window's file passes its own integrity check where it
# was installed, and the desktop files are valid. On a CI machine run as root the package is
# installed with dpkg (and removed again); elsewhere it is unpacked into a temporary root.
set -euo pipefail
build=$(cd "$1" && pwd)
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/sondry-assist_*.deb | head -1)
echo "package: $(basename "$deb")"

work=$(mktemp -d)
installed=
cleanup() {
  [ -n "$installed" ] && dpkg -r sondry-assist >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt5core5a libqt5widgets5 libqt5serialport5 libudev1; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends" >&2; exit 1; }
done

if [ -n "${CI:-}" ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null
  installed=1
  prefix=
else
  dpkg-deb -x "$deb" "$work/root"
  prefix=$work/root
fi
bin=$prefix/usr/bin
share=$prefix/usr/share

mkdir "$work/run"
cd "$work/run"
"$bin/sondry-cli" --help >/dev/null
"$bin/sondry-sim" --help >/dev/null
# Without a display, as from a shell on a server.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/sondry-assist" --check-integrity

desktop-file-validate "$share/applications/com.sondry.Assist.desktop"
appstreamcli validate --no-net "$share/metainfo/com.sondry.Assist.metainfo.xml" >/dev/null
for program in sondry-assist sondry-cli sondry-sim; do
  zcat "$share/man/man1/$program.1.gz" | grep -q "^\.TH ${program^^} " ||
    { echo "no manual page for $program" >&2; exit 1; }
done
for size in 16 22 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x$size/apps/sondry-assist.png" | grep -q "$size x $size" ||
    { echo "no ${size}x$size icon" >&2; exit 1; }
done
# The completion, fed the words typed so far (the last one being completed).
complete_words() {
  PATH="$bin:$PATH" bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _sondry_cli; echo "${COMPREPLY[*]}"' "$share/bash-completion/completions/sondry-cli" "$@"
}
for case in "--pari=--parity" "-b 9600 sw=sweep" "-p /dev/ttyUSB0 ble TEST_E=TEST_END_CMD" \
            "edr =" "--flow H=Hardware"; do
  read -ra words <<<"${case%%=*}"
  [[ ${case%%=*} == *" " ]] && words+=("")
  [ ${#words[@]} -eq 0 ] && words=("")
  completed=$(complete_words sondry-cli "${words[@]}")
  [ "$completed" = "${case#*=}" ] ||
    { echo "completing \"${case%%=*}\" gave \"$completed\"" >&2; exit 1; }
done
echo "package installs and runs: sondry-cli --help, sondry-assist --check-integrity from $bin"
