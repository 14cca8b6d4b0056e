#!/usr/bin/env bash
# check-windows.sh: compiles every product source for Windows with the mingw-w64 cross compiler
# in syntax-only mode, so the code behind Q_OS_WIN (and the *_win.cpp files) keeps compiling.
# The host's Qt headers stand in for a Windows Qt; nothing is linked or run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$cxx" >/dev/null; then
  echo "check-windows: $cxx not found (Debian package g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi
qt=$(pkg-config --variable=includedir Qt5Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt5)
# Product sources: everything but the tests, benchmarks, fuzz targets and build trees.
mapfile -t sources < <(cd "$root" && find . \( -type d -name 'build*' -o -name autotests -o -name bench \
  -o -name fuzz -o -name '.*' ! -name . \) -prune -o -name '*.cpp' ! -name '*_linux.cpp' -print |
  sed 's|^\./||' | sort)
mapfile -t folders < <(printf '%s\n' "${sources[@]}" | xargs -n1 dirname | sort -u)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the few host headers the sources name may come in; the host's C library must not.
mkdir -p "$work/include"
for h in zlib.h zconf.h; do
  ln -s "/usr/include/$h" "$work/include/$h"
done
cmake -DSOURCE_DIR="$root" -DOUTPUT="$work/include/buildinfo.h" -DPROJECT_VERSION=0.0.0 \
  -P "$root/cmake/BuildInfo.cmake" >/dev/null

includes=(-I"$work/include")
for f in "${folders[@]}"; do
  includes+=(-I"$root/$f")
done
includes+=(-isystem "$qt")
for m in QtCore QtGui QtWidgets QtNetwork QtSerialPort QtCharts QtSql QtSvg; do
  [ -d "$qt/$m" ] && includes+=(-isystem "$qt/$m")
done

sources=("${sources[@]/#/$root/}")

flags=(-std=c++17 -fsyntax-only -Wall -Wextra -DUNICODE -D_UNICODE
       -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -DQT_SERIALPORT_LIB
       "${includes[@]}")
# The host's Qt headers must see a Windows target, or the check proves nothing.
printf '#include <QtGlobal>\n#ifndef Q_OS_WIN\n#error Q_OS_WIN is not set\n#endif\n' >"$work/probe.cpp"
"$cxx" "${flags[@]}" "$work/probe.cpp"

# One compiler per source, as many at once as there are cores; each writes what it says to a
# log of its own, and any word from the compiler (error or warning) fails the check.
export cxx work root
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c '
  log="$work/$(echo "${1#"$root"/}" | tr / _).log"
  "$cxx" "${@:2}" "$1" >"$log" 2>&1 || echo failed >>"$log"' _ {} "${flags[@]}"
failed=0
for s in "${sources[@]}"; do
  log="$work/$(echo "${s#"$root"/}" | tr / _).log"
  if [ -s "$log" ]; then
    echo "check-windows: ${s#"$root"/} does not compile cleanly for Windows:"
    head -40 "$log"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "check-windows: ${#sources[@]} sources compile for Windows (syntax only)"
exit $failed
