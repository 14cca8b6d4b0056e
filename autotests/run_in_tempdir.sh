#!/bin/sh
# Runs one suite in a working directory of its own, so settings, logs and traces never leak
# from one suite into the next.
dir=$(mktemp -d "${TMPDIR:-/tmp}/sondry-test.XXXXXX") || exit 1
cd "$dir" || exit 1
"$@"
rc=$?
cd / && chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"
exit $rc
