#!/usr/bin/env bash
# Installs what is missing, builds the plugin and kyxhost (the tests are
# built by scripts/test.sh), and renders the effect over the built-in
# performer into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh KyxMoonpearl kyxhost
build/bin/kyxhost render build/plugins/KyxMoonpearl.so --size 960x540 --frames 60 --out out "$@"
