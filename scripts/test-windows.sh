#!/usr/bin/env bash
# The Windows build, proven on Linux: cross-builds KyxMoonpearl.dll,
# KyxMatte.dll and kyxhost.exe (scripts/build-windows.sh), checks what each DLL
# exports and imports and that the zip holds both, runs kyxhost.exe under wine
# on Xvfb (info, and render with the context-state check over the built-in
# performer) and compares each DLL's frames with the Linux library's frames of
# the same input, settings and host times. Needs the Linux build in build/
# (scripts/test.sh makes it first).
# Prints the time of each step at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
win=build-windows
frames="$win/frames"

export WINEPREFIX="$root/$win/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Animation on the host's clock, so both builds draw the same frames.
export FX_DEMO_CLOCK=1

since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

size=256x144
plugins=(KyxMoonpearl KyxMatte)
# name|plugin|render arguments
render_cases=(
  "orb|KyxMoonpearl|--frames 6"
  "debris|KyxMoonpearl|--frames 10 --fps 15 --param Material=Sparks --param Debris=1 --param Outside=1 --param Radius=0.3"
  "matte|KyxMatte|--frames 4"
  "matte-view|KyxMatte|--frames 4 --param Framing=0 --param View=Matte"
)

# Under Xvfb (second phase): every wine step runs in one X session, so the
# wine server stays up between them.
if [ "${1:-}" = "--under-x" ]; then
  cd "$win"
  t0=$EPOCHREALTIME
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
  echo "wine-start $(since "$t0")" >>timings

  t0=$EPOCHREALTIME
  for plugin in "${plugins[@]}"; do
    wine bin/kyxhost.exe info "plugins/$plugin.dll" | tr -d '\r' >"info-$plugin-windows.txt"
  done
  for entry in "${render_cases[@]}"; do
    IFS='|' read -r name plugin arguments <<<"$entry"
    # shellcheck disable=SC2086
    wine bin/kyxhost.exe render "plugins/$plugin.dll" --size "$size" $arguments --check-state \
      --out "frames/$name-windows" | tr -d '\r' >"render-$name-windows.txt"
    test "${PIPESTATUS[0]}" -eq 0
  done
  echo "wine-run $(since "$t0")" >>timings
  wineserver --kill || true
  exit 0
fi

step() {  # step NAME COMMAND...: runs and records the time
  local name="$1" t0
  shift
  t0=$EPOCHREALTIME
  "$@"
  echo "$name $(since "$t0")" >>"$win/timings"
}

mkdir -p "$win"
rm -f "$win/timings"
step packages scripts/build-windows.sh --install-only
step glew scripts/build-glew-windows.sh "$win/glew"
step windows-build scripts/build-windows.sh

echo "== exports and imports of the DLLs"
check_binary() {  # check_binary FILE [EXPORTS...]
  local file="$1" dump imports bad=0
  shift
  dump="$(x86_64-w64-mingw32-objdump -p "$file")"
  imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | sort -f)"
  echo "$file imports: $(tr '\n' ' ' <<<"$imports")"
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|msvcrt.dll|opengl32.dll) ;;
      *) echo "FAIL: $file imports $dll, which is no Windows system DLL"; bad=1 ;;
    esac
  done <<<"$imports"
  if [ $# -gt 0 ]; then
    local exports expected
    exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)"
    expected="$(printf '%s\n' "$@" | sort)"
    echo "$file exports: $(tr '\n' ' ' <<<"$exports")"
    if [ "$exports" != "$expected" ]; then
      echo "FAIL: $file must export exactly: $*"
      bad=1
    fi
  fi
  return $bad
}
for plugin in "${plugins[@]}"; do
  check_binary "$win/plugins/$plugin.dll" plugMain SetLogCallback
  ls -l "$win/plugins/$plugin.dll" "$win/package/$plugin.dll"
done
check_binary "$win/bin/kyxhost.exe"
zip="$(ls "$win"/KyxMoonpearl-*-windows-x64.zip)"
zip_files="$(cmake -E tar tf "$zip")"
for plugin in "${plugins[@]}"; do
  grep -qxE "(\./)?$plugin\.dll" <<<"$zip_files" || { echo "FAIL: $zip lacks $plugin.dll"; exit 1; }
done
echo "$zip: $(tr '\n' ' ' <<<"$zip_files")"

echo "== kyxhost.exe under wine"
rm -rf "$frames"
mkdir -p "$frames"
step wine-total xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/test-windows.sh" --under-x
cat "$win"/render-*-windows.txt | tail -n 2

echo "== the Linux library, same input and settings"
t0=$EPOCHREALTIME
for plugin in "${plugins[@]}"; do
  build/bin/kyxhost info "build/plugins/$plugin.so" >"$win/info-$plugin-linux.txt"
done
for entry in "${render_cases[@]}"; do
  IFS='|' read -r name plugin arguments <<<"$entry"
  # shellcheck disable=SC2086
  build/bin/kyxhost render "build/plugins/$plugin.so" --size "$size" $arguments \
    --out "$frames/$name-linux" >/dev/null
done
echo "linux-render $(since "$t0")" >>"$win/timings"

echo "== comparison"
t0=$EPOCHREALTIME
for plugin in "${plugins[@]}"; do
  if ! diff <(grep -v '^plugin: ' "$win/info-$plugin-linux.txt") <(grep -v '^plugin: ' "$win/info-$plugin-windows.txt"); then
    echo "FAIL: kyxhost info reads $plugin.dll differently from the Linux library"
    exit 1
  fi
  echo "info $plugin: equal ($(grep '^parameters: ' "$win/info-$plugin-windows.txt"))"
done
for entry in "${render_cases[@]}"; do
  name="${entry%%|*}"
  build/bin/kyx_frame_diff "$frames/$name-linux" "$frames/$name-windows" | tail -n 1 | sed "s/^/$name: /"
  build/bin/kyx_frame_diff "$frames/$name-linux" "$frames/$name-windows" >/dev/null
done
echo "compare $(since "$t0")" >>"$win/timings"

echo "== times (seconds)"
awk '{ printf "%-14s %7.1f\n", $1, $2 }' "$win/timings"
