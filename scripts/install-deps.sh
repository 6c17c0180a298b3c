#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
set -euo pipefail
packages=(cmake g++ make pkg-config libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
          libpng-dev libcli11-dev libgtest-dev ccache glslang-tools python3
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libavdevice-dev libavfilter-dev libglfw3-dev xvfb xauth
          # The matte quality test's footage: a fixed street camera over pedestrians
          # (examples/data/vtest.avi, 8 MB), which comes in this package: 96 MB to
          # fetch, 320 MB installed with its two JavaScript dependencies.
          opencv-doc)
"$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"
