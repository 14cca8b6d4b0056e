#!/usr/bin/env bash
# check-package.sh BUILD_DIR: makes the Debian package of a built tree, installs it and tries what
# was installed: the programs start, the window's file passes its own integrity check where it
# was installed, and the desktop files are valid. On a CI machine run as root the package is
# installed with dpkg (and removed again); elsewhere it is unpacked into a temporary root.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/sondry-assist_*.deb | head -1)
echo "package: $(basename "$deb")"

work=$(mktemp -d)
installed=
simulators=()
cleanup() {
  local pid
  for pid in "${simulators[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$installed" ] && dpkg -r sondry-assist >/dev/null
  rm -rf "$work"
}
fail() {
  echo "$*" >&2
  exit 1
}
trap cleanup EXIT

# The dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt5core5a libqt5widgets5 libqt5serialport5 libudev1 libqt5charts5 libqt5sql5 libqt5network5; do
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
# Every program tells the package's version.
version=$(dpkg-deb -f "$deb" Version)
for program in sondry-assist sondry-cli sondry-sim; do
  shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version)
  [ "$shown" = "$program $version" ] || fail "$program --version gave \"$shown\", not $version"
done
# Users get the programs without their debug information.
for program in sondry-assist sondry-cli sondry-sim; do
  ! readelf -S "$bin/$program" | grep -q '\.debug_info' || fail "$bin/$program carries debug information"
done
# Without a display, as from a shell on a server.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/sondry-assist" --check-integrity

# The window's modules are installed without their debug information.
for module in sondry-assist-panels sondry-assist-https; do
  module=$prefix/usr/lib/sondry-assist/$module.so
  [ -f "$module" ] || fail "$module is missing"
  ! readelf -S "$module" | grep -q '\.debug_info' || fail "$module carries debug information"
done
# Starts the installed window on the working folder $1 until the file $2 holds $3, at most 10 s;
# its errors go to $1.err.
window_until() {
  QT_QPA_PLATFORM=offscreen timeout 10 "$bin/sondry-assist" --workdir "$1" >/dev/null 2>"$1.err" &
  local window=$!
  for _ in $(seq 100); do
    grep -qs -- "$3" "$2" && break
    sleep 0.1
  done
  kill "$window" 2>/dev/null || true
  wait "$window" || true
  grep -qs -- "$3" "$2"
}
# The installed window builds its chart and database panels from the installed module.
window_until "$work/window" "$work/window/sondry-assist.ini" '^measurement_size=' ||
  fail "the installed window built no Measurement panel: $(cat "$work"/window/*.log 2>/dev/null)"
# Once a web service is configured, it takes its HTTPS client from the installed module (whose
# check of the TLS files, none named here, then speaks).
mkdir -p "$work/server"
printf '[SERVER]\nbase_url=https://127.0.0.1:9/\n' >"$work/server/sondry-assist.ini"
window_until "$work/server" "$work/server.err" 'SERVER/client_cert () cannot be read' ||
  fail "the installed window has no HTTPS client: $(cat "$work/server.err")"

desktop-file-validate "$share/applications/com.sondry.Assist.desktop"
appstreamcli validate --no-net "$share/metainfo/com.sondry.Assist.metainfo.xml" >/dev/null
for program in sondry-assist sondry-cli sondry-sim; do
  zcat "$share/man/man1/$program.1.gz" | grep -q "^\.TH ${program^^} " ||
    { echo "no manual page for $program" >&2; exit 1; }
done
# sondry-cli's page documents every kind, plan and results with their options and JSON objects.
cli_page=$(zcat "$share/man/man1/sondry-cli.1.gz")
grep -q '^\.SH "PLANS AND RESULTS"' <<<"$cli_page" || fail "sondry-cli(1) has no plan section"
for word in ble edr sweep per probe plan results '\\-\\-unit' '\\-\\-report\\-dir' \
            '\\-\\-no\\-capture' '\\-\\-since' '\\-\\-verdict' recorded_at runs; do
  grep -q -- "$word" <<<"$cli_page" || fail "sondry-cli(1) does not mention $word"
done
# Each example of a program's help is a line of its own on the page, not run into the next.
for program in sondry-cli sondry-sim; do
  rendered=$(MANWIDTH=400 man -l "$share/man/man1/$program.1.gz" 2>/dev/null | sed 's/^ *//')
  help=$("$bin/$program" --help)
  if [ "$program" = sondry-cli ]; then help+=$'\n\n'$("$bin/$program" plan --help); fi
  examples=$(awk '/^Examples?:$/ { on = 1; next } /^$/ { on = 0 } on { sub(/^ +/, ""); print }' \
    <<<"$help")
  [ -n "$examples" ] || fail "no examples in $program --help"
  while read -r example; do
    grep -qxF -- "$example" <<<"$rendered" || fail "$program(1) runs \"$example\" into other text"
  done <<<"$examples"
done

# The plan format, the results and update documents and every example plan, and the plan help
# pointing there.
doc=$share/doc/sondry-assist
for file in test-plan.md results.md update-service.md examples/README.md; do
  [ -s "$doc/$file" ] || fail "$doc/$file is missing"
done
for example in "$source_dir"/docs/examples/*.json; do
  cmp -s "$example" "$doc/examples/$(basename "$example")" ||
    fail "example $(basename "$example") is not installed as it is"
done
"$bin/sondry-cli" plan --help | grep -qF "$(cd "$doc" && pwd)/" ||
  fail "sondry-cli plan --help does not point to $doc"

for size in 16 22 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x$size/apps/sondry-assist.png" | grep -q "$size x $size" ||
    { echo "no ${size}x$size icon" >&2; exit 1; }
done
# The completion, fed the words typed so far (the last one being completed).
complete_words() {
  PATH="$bin:$PATH" bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _sondry_cli; echo "${COMPREPLY[*]}"' "$share/bash-completion/completions/sondry-cli" "$@"
}
plan_options="--help --port --unit --report-dir --reference --interface --reference-interface --no-capture --json --color"
results_options="--help --unit --since --verdict --csv --json"
for case in "--pari=--parity" "-b 9600 sw=sweep" "-p /dev/ttyUSB0 ble TEST_E=TEST_END_CMD" \
            "edr =" "--flow H=Hardware" " =ble edr sweep per probe plan results" \
            "-p /dev/ttyUSB0 =ble edr sweep per probe plan results" "-p /dev/ttyUSB0 pl=plan" \
            "r=results" "pro=probe" "pe=per" "e=edr" "sweep EN_T=EN_TX_TEST_CMD" \
            "ble POWER=POWER_TEST_CMD" "per --ref=--reference --reference-interface" "probe --js=--json" \
            "plan --=$plan_options" "-p /dev/ttyUSB0 plan x.json --=$plan_options" \
            "results --=$results_options" "results --csv --v=--verdict" \
            "results --verdict f=fail" "plan x.json --color n=never" "--vers=--version" \
            "--interface t=two-wire" "--interface =hci two-wire" \
            "plan x.json --reference-interface h=hci"; do
  read -ra words <<<"${case%%=*}"
  [[ ${case%%=*} == *" " ]] && words+=("")
  [ ${#words[@]} -eq 0 ] && words=("")
  completed=$(complete_words sondry-cli "${words[@]}")
  [ "$completed" = "${case#*=}" ] ||
    { echo "completing \"${case%%=*}\" gave \"$completed\"" >&2; exit 1; }
done

# A plan's file is one of the plans in the folder.
completed=$(cd "$doc/examples" && complete_words sondry-cli -p /dev/ttyUSB0 plan first)
[ "$completed" = first-plan.json ] || fail "completing a plan file gave \"$completed\""

# Every installed example plan, run from its installed place on the device it is for.
simulator() { # simulator NAME ARGUMENTS...: starts sondry-sim, its ports in $work/NAME.ports
  local name=$1
  shift
  "$bin/sondry-sim" "$@" >"$work/$name.ports" 2>/dev/null &
  simulators+=($!)
  local lines=1 tries=0
  [[ " $* " == *" --pair "* ]] && lines=2
  until [ "$(grep -c '^/dev/' "$work/$name.ports")" -ge "$lines" ]; do
    ((tries++ < 100)) || fail "sondry-sim $* printed no port"
    sleep 0.1
  done
}
simulator sim
simulator tester --packet-rate 1100
simulator pair --pair
simulator pair2w --pair --two-wire
sim=$(sed -n 1p "$work/sim.ports")
tester=$(sed -n 1p "$work/tester.ports")
reference=$(sed -n 1p "$work/pair.ports")
device=$(sed -n 2p "$work/pair.ports")
reference2w=$(sed -n 1p "$work/pair2w.ports")
device2w=$(sed -n 2p "$work/pair2w.ports")
for example in "$doc"/examples/*.json; do
  case $(basename "$example") in
    per-tester.json) ports=(--port "$tester") ;;
    per-golden.json) ports=(--port "$device" --reference "$reference") ;;
    two-wire-golden.json) ports=(--port "$device2w" --reference "$reference2w") ;;
    first-plan.json) ports=(--port "$device") ;;
    *) ports=(--port "$sim") ;;
  esac
  HOME=$work/run "$bin/sondry-cli" plan "$example" "${ports[@]}" --no-capture --color never \
    --report-dir "$work/run/reports" >"$work/plan.out" 2>&1 ||
    { cat "$work/plan.out" >&2; fail "example $(basename "$example") failed on ${ports[*]}"; }
done
echo "package installs and runs: sondry-cli --help, sondry-assist --check-integrity from $bin"
