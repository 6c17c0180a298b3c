#!/usr/bin/env bash
# The macOS build, proven as far as Linux can: cross-builds the universal
# plugin bundle and kyxhost (scripts/build-macos.sh) and checks that both
# came out. The Mach-O inspection is added by its own change.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-macos.sh
test -f build-macos/plugins/KyxMoonpearl.bundle/Contents/Info.plist
test -f build-macos/plugins/KyxMoonpearl.bundle/Contents/MacOS/KyxMoonpearl
test -x build-macos/bin/kyxhost
ls build-macos/KyxMoonpearl-*-macos-universal.zip
