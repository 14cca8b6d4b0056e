#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it. With a display the window
# opens with a virtual device to try it on; without one a short command-line run against the
# simulator shows the same engine at work.
# The program keeps its settings, logs and trace in the folder it runs in: the folder this
# script is started from, unless SONDRY_WORK_DIR names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
workdir=${SONDRY_WORK_DIR:-$PWD}
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" "$root/build"
mkdir -p "$workdir"
cd "$workdir"
build=$root/build

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Settings (sondry-assist.ini), run logs and trace_log.txt go to $PWD"
  exec "$build/app/sondry-assist" --virtual-device "$@"
fi

echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open here."
echo "Running a short command-line demonstration against the virtual controller instead."
echo

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/sondry-sim" >"$work/sim.log" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(head -n 1 "$work/sim.log" 2>/dev/null || true)
  [ -n "$port" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The simulator did not start:" >&2
  cat "$work/sim.log" >&2
  exit 1
fi
echo "Virtual controller on $port"
echo

cli=$build/tools/sondry-cli
# The demonstration's settings and log stay in the temporary folder.
(cd "$work" && "$cli" --port "$port" ble RX_TEST_CMD --channel 19)
echo
(cd "$work" && "$cli" --port "$port" ble TEST_END_CMD)
echo
echo "What the virtual controller saw:"
tail -n +2 "$work/sim.log"
echo
echo "On a desktop, start the window with:"
echo "  $build/app/sondry-assist --virtual-device"
echo "(it keeps its settings and logs in the folder it is started from)"
echo "and try the command line with: $cli --help"
