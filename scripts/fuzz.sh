#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang, ASan and UBSan, and runs
# each for SECONDS (default 30) on a scratch copy of its committed seed corpus. A crash keeps its
# input in build-fuzz/crashes/ and fails the run; add such inputs to fuzz/corpus/<name>/ once fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_FUZZING=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$build/crashes"
status=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  work="$build/corpus/$name"
  rm -rf "$work" && mkdir -p "$work"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  asan=detect_leaks=1
  # Qt's JSON parser leaks on repeated keys; only full allocation stacks let the suppression
  # name it, and they cost speed, so only the target that parses JSON pays for them.
  [ "$name" = envelope ] && asan=$asan:fast_unwind_on_malloc=0
  echo "== $t for ${seconds}s"
  if ! (cd "$build" && QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS=$asan \
        LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "./fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$work" \
        >"$build/$t.log" 2>&1); then
    echo "FAILED: $t (see $build/$t.log)"; tail -30 "$build/$t.log"; status=1
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$t.log" | tail -1 || true
  fi
done
exit $status
