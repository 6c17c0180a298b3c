#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer (the stress tests,
# labelled "stress", run only there); then builds the Windows DLL and proves it
# under wine against the Linux frames; then cross-builds the macOS bundle and
# inspects it.
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "== $1: $(( $(date +%s) - started )) s"; started=$(date +%s); }
started=$(date +%s)
scripts/install-deps.sh
step "packages"
scripts/build.sh
step "build"
ctest --test-dir build --output-on-failure -j2 -LE stress
# The listing is read whole first: grep -q closing the pipe early would fail
# tar under pipefail.
(cd build && cpack -G TGZ >/dev/null && archive=$(ls KyxMoonpearl-*-linux-x64.tar.gz) && echo "$archive" &&
  listing=$(tar tzf "$archive") &&
  for plugin in KyxMoonpearl.so KyxMatte.so THIRD-PARTY-NOTICES.txt; do
    grep -qxE "(\./)?$plugin" <<<"$listing" || { echo "FAIL: $archive lacks $plugin"; exit 1; }
  done)
step "tests"
scripts/test-sanitizers.sh
step "sanitizer build and tests"
scripts/test-windows.sh
step "windows"
scripts/test-macos.sh
step "macos"
