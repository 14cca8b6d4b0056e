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
# Each target sets its own platform and sanitizer options (fuzz_common.h), as when run by hand.
cd "$build" || exit 1
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$work" >"$build/fuzz_$name.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  echo "fuzz_$name failed (exit $rc); input kept in $build/crashes/"
  tail -40 "$build/fuzz_$name.log"
  exit 1
fi
exit 0
