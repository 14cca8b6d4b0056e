#!/bin/sh
# check-tool-links.sh PROGRAM...: fails when a program names the Qt Widgets library among the
# libraries it needs. The command-line tools must run where no desktop is installed.
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | grep NEEDED) || { echo "$program: readelf failed" >&2; exit 1; }
  if printf '%s\n' "$needed" | grep -q 'libQt5Widgets'; then
    echo "$program links Qt Widgets" >&2
    status=1
  fi
done
exit $status
