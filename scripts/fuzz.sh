#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang, ASan and UBSan, and runs
# each (through CTest) for SECONDS (default 30) on a scratch copy of its committed seed corpus,
# then prints how many inputs each target ran.
# A crash fails the run and keeps its input in build-fuzz/crashes/; once fixed, add the input to
# fuzz/corpus/<name>/ as a regression case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_FUZZING=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"
filter=()
if [ $# -gt 0 ]; then
  filter=(-R "^($(IFS='|'; echo "$*"))\$")
fi
cd "$build"
rm -f "$build"/fuzz_*.log
status=0
SONDRY_FUZZ_SECONDS=$seconds ctest --output-on-failure -j"$(nproc)" -L fuzz "${filter[@]}" || status=$?
# What each target did, from libFuzzer's final statistics.
for log in "$build"/fuzz_*.log; do
  [ -e "$log" ] || continue
  name=$(basename "$log" .log)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-22s %10s executions %8s per second\n' "$name" "${runs:-?}" "${rate:-?}"
done
exit $status
