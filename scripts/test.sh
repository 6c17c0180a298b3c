#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer; then builds the
# Windows DLL and proves it under wine against the Linux frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j2
(cd build && cpack -G TGZ >/dev/null && ls KyxMoonpearl-*-linux-x64.tar.gz)
scripts/test-sanitizers.sh
scripts/test-windows.sh
