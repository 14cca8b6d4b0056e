#!/bin/sh
# man-page.sh PROGRAM VERSION SUMMARY OUTPUT [COMMAND SECTION]: a gzipped manual page made by
# help2man from the built program's --help. The program is found through PATH so its usage line
# shows its bare name. With COMMAND, the help of "PROGRAM COMMAND --help" becomes one more section
# of that title (sondry-cli's plan and results).
set -eu
program=$1
version=$2
summary=$3
output=$4
dir=$(cd "$(dirname "$program")" && pwd)
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only standard output is read, so a warning on standard error never ends up in the page.
help2page() {
  PATH="$1:$PATH" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    help2man --no-info --section=1 --version-string="$version" \
    --name="$summary" --output="$2" $3 "$name"
}

include=
if [ $# -ge 6 ]; then
  mkdir "$work/bin"
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$dir/$name" "$5" >"$work/bin/$name"
  chmod +x "$work/bin/$name"
  help2page "$work/bin" "$work/command.1" ""
  # Its page from the synopsis on, each of its sections one level down, as the last section.
  {
    echo "[>EXAMPLES]"
    echo ".SH \"$6\""
    sed -n '/^\.SH SYNOPSIS/,$p' "$work/command.1" |
      sed -e 's/^\.SH SYNOPSIS$/.SS "Usage:"/' -e 's/^\.SH DESCRIPTION$/.PP/' \
          -e 's/^\.SH OPTIONS$/.SS "Options:"/' -e 's/^\.SH EXAMPLES$/.SS "Examples:"/' \
          -e 's/^\.SH \(.*\)$/.SS "\1"/'
  } >"$work/command.h2m"
  include=--include=$work/command.h2m
fi
help2page "$dir" "$work/page.1" "$include"

# help2man fills the lines of an example paragraph into one; each example keeps a line of its own.
awk '
  /^\.SH EXAMPLES/ || /^\.SS "Examples?:"/ { examples = 1; print; next }
  /^\.S[HS] / { examples = 0 }
  examples && /^\.(PP|TP)/ { examples = 0 }
  { print }
  examples && !/^\./ { print ".br" }
' "$work/page.1" >"$work/page.fixed.1"
gzip -9n <"$work/page.fixed.1" >"$output"
