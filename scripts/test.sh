#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds and runs every test: once as built for users, once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for 30 s;
# between them the Debian package is built, installed and tried, and the Windows sources are
# compiled with the cross compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

echo "== build and test"
bash "$root/scripts/build.sh" "$root/build" -DWARNINGS_AS_ERRORS=$werror
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

echo "== Debian package: build it, install it and try the installed programs"
bash "$root/scripts/check-package.sh" "$root/build"

echo "== Windows compile check (mingw-w64, syntax only)"
bash "$root/scripts/check-windows.sh"

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/build.sh" "$root/build-asan" -DENABLE_SANITIZERS=ON -DWARNINGS_AS_ERRORS=$werror
(cd "$root/build-asan" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

echo "== fuzz every parser for 30 seconds each (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
bash "$root/scripts/fuzz.sh" 30
