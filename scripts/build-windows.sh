#!/usr/bin/env bash
# Cross-builds the Windows x64 plugins and kyxhost.exe with mingw-w64 into
# build-windows/: plugins/KyxMoonpearl.dll, plugins/KyxMatte.dll,
# bin/kyxhost.exe, and the archive KyxMoonpearl-<version>-windows-x64.zip
# (cpack) holding both plugins. Installs what it needs
# (mingw-w64 with posix threads, wine and Xvfb for the tests); with
# --install-only it stops there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows

packages=(cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libcli11-dev wine wine64 xvfb xauth xz-utils)
scripts/apt-install-missing.sh --no-install-recommends "${packages[@]}"

[ "${1:-}" = "--install-only" ] && exit 0

scripts/build-glew-windows.sh "$build/glew"

cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF \
  -DGLEW_DIR="$PWD/$build/glew/lib/cmake/GLEW"
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G ZIP >/dev/null)
ls "$build"/KyxMoonpearl-*-windows-x64.zip
