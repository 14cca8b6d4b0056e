#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang, ASan and UBSan, and runs
# each (through CTest) for SECONDS (default 30) on a scratch copy of its committed seed corpus.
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
SONDRY_FUZZ_SECONDS=$seconds ctest --output-on-failure -j"$(nproc)" -L fuzz "${filter[@]}"
