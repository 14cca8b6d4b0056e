#!/bin/sh
# man-page.sh PROGRAM VERSION SUMMARY OUTPUT: a gzipped manual page made by help2man from the
# built program's --help. The program is found through PATH so its usage line shows its bare name.
set -eu
program=$1
version=$2
summary=$3
output=$4
dir=$(dirname "$program")
name=$(basename "$program")
# Only standard output is read, so a warning on standard error never ends up in the page.
PATH="$dir:$PATH" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  help2man --no-info --section=1 --version-string="$version" \
  --name="$summary" --output="$output.tmp" "$name"
gzip -9n <"$output.tmp" >"$output"
rm -f "$output.tmp"
