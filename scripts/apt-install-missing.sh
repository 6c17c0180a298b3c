#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet:
#   scripts/apt-install-missing.sh [--no-install-recommends] PACKAGE...
# Refreshes the package lists once if the first attempt fails.
set -euo pipefail
options=(-y)
if [ "${1:-}" = "--no-install-recommends" ]; then
  options+=(--no-install-recommends)
  shift
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install "${options[@]}" "${missing[@]}" ||
  { $sudo apt-get update && $sudo apt-get install "${options[@]}" "${missing[@]}"; }
