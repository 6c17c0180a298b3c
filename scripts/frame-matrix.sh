#!/usr/bin/env bash
# Renders a fixed matrix of frames over the built-in performer on the host's
# clock, for comparing two builds of the plugin frame by frame:
#   scripts/frame-matrix.sh KYXHOST PLUGIN OUT_DIR
#   build/bin/kyx_frame_diff BEFORE_DIR AFTER_DIR
# Sizes: small, 1280x720 and one above 4 Mpx; every render scale; the scope,
# mask source and motion variants; every material with debris on; inertia
# above 1.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: scripts/frame-matrix.sh KYXHOST PLUGIN OUT_DIR" >&2
  exit 2
fi
kyxhost=$1 plugin=$2 out=$3
mkdir -p "$out"
export FX_DEMO_CLOCK=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name size frames params...
cases=(
  "small 160x90 24"
  "hd 1280x720 6"
  "big 2304x1800 2"
  "scale-full 1280x720 4 Render_Scale=Full"
  "scale-75 1280x720 4 Render_Scale=75%"
  "scale-50 1280x720 4 Render_Scale=50%"
  "scale-50-small 320x180 12 Render_Scale=50%"
  "scope-full-frame 320x180 12 Scope=Full_Frame"
  "luma-key 320x180 12 Mask_Source=Luma_Key"
  "motion 320x180 16 Motion_Mode=Motion Motion=1"
  "motion-still 320x180 8 Motion_Mode=Motion Motion=0"
  "edge-smooth-off 320x180 8 Edge_Smooth=0"
  "inertia-high 320x180 16 Inertia=1.8"
  "inertia-high-big 2304x1800 2 Inertia=1.8"
)
materials=(Auto Fragment Solid Leaf_Paper Water Viscous Gas_Fire Light Sparks Sand_Dust Digital)
for material in "${materials[@]}"; do
  cases+=("debris-$material 320x180 20 Material=$material Debris=1")
done
cases+=("debris-motion-scaled 640x360 12 Material=Sparks Debris=1 Motion_Mode=Motion Render_Scale=50% Inertia=1.6")

for entry in "${cases[@]}"; do
  read -r name size frames params <<<"$entry"
  args=()
  for p in $params; do args+=(--param "${p//_/ }"); done
  # Option labels and names are given with spaces; names also answer with underscores.
  "$kyxhost" render "$plugin" --size "$size" --frames "$frames" --fps 30 --time-start 1 \
    --out "$work/$name" "${args[@]}" >/dev/null
  for f in "$work/$name"/*.png; do mv "$f" "$out/$name-$(basename "$f")"; done
done
echo "frame matrix: $(ls "$out" | wc -l) frames in $out"
