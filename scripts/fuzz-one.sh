#!/usr/bin/env bash
# fuzz-one.sh TARGET_BINARY NAME: runs one libFuzzer target for $SONDRY_FUZZ_SECONDS (default 30)
# on a scratch copy of fuzz/corpus/NAME. A crash keeps its input in crashes/ beside the build.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$1
name=$2
seconds=${SONDRY_FUZZ_SECONDS:-30}
build=$(cd "$(dirname "$binary")/.." && pwd)
work="$build/corpus/$name"
rm -rf "$work" && mkdir -p "$work" "$build/crashes"
[ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
asan=detect_leaks=1
# Qt's JSON parser leaks on repeated keys; only full allocation stacks let the suppression
# name it, and they cost speed, so only the target that parses JSON pays for them.
[ "$name" = envelope ] && asan=$asan:fast_unwind_on_malloc=0
cd "$build" || exit 1
QT_QPA_PLATFORM=offscreen \
ASAN_OPTIONS=$asan \
LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$work" >"$build/fuzz_$name.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  echo "fuzz_$name failed (exit $rc); input kept in $build/crashes/"
  tail -40 "$build/fuzz_$name.log"
  exit 1
fi
grep -E '^Done [0-9]+ runs|stat::number_of_executed_units' "$build/fuzz_$name.log" | tail -1
exit 0
