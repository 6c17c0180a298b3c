#!/usr/bin/env bash
# Builds GLEW 2.2 as a static Windows x64 library into $1 (default
# build-windows/glew) and writes a CMake package for it, so that
# find_package(GLEW) gives GLEW::GLEW (GLEW_STATIC, linked with opengl32).
#
# Debian ships no mingw GLEW, but its source package carries the generated
# src/glew.c. The source is fetched with apt's own client through a private
# deb-src list and apt state in a temporary folder, so the system's sources
# and package lists are never touched. A second run finds the library and
# fetches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(realpath -m "${1:-build-windows/glew}")"
config="$prefix/lib/cmake/GLEW/GLEWConfig.cmake"
if [ -f "$config" ] && [ -f "$prefix/lib/libglew32.a" ]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/archives/partial"
# The same mirrors and keys as the system's binary entries, as deb-src.
sources=/etc/apt/sources.list.d/debian.sources
if [ -f "$sources" ]; then
  sed -e 's/^Types:.*/Types: deb-src/' "$sources" > "$work/parts/kyx-glew-src.sources"
else
  grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > "$work/parts/kyx-glew-src.list"
fi
apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::Archives=$work/archives"
             -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
             -o "APT::Sandbox::User=root")
apt-get "${apt_private[@]}" -qq update
(cd "$work" && apt-get "${apt_private[@]}" -qq source --download-only glew)
tarball="$(ls "$work"/glew_2.2.0*.orig.tar.* | head -n1)"
tar -xf "$tarball" -C "$work"
src="$(ls -d "$work"/glew-2.2.0* | head -n1)"

mkdir -p "$prefix/include/GL" "$prefix/lib/cmake/GLEW"
cp "$src"/include/GL/glew.h "$src"/include/GL/wglew.h "$prefix/include/GL/"
x86_64-w64-mingw32-gcc-posix -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$src/include" \
  -c "$src/src/glew.c" -o "$work/glew.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libglew32.a" "$work/glew.o"
cp "$src/LICENSE.txt" "$prefix/LICENSE-GLEW.txt"

cat > "$config" <<'CMAKE'
# GLEW 2.2, static, for Windows x64 (made by scripts/build-glew-windows.sh).
get_filename_component(_glew_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET GLEW::GLEW)
  add_library(GLEW::GLEW STATIC IMPORTED)
  set_target_properties(GLEW::GLEW PROPERTIES
    IMPORTED_LOCATION "${_glew_prefix}/lib/libglew32.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_glew_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS "GLEW_STATIC;GLEW_NO_GLU"
    INTERFACE_LINK_LIBRARIES "opengl32")
endif()
set(GLEW_VERSION 2.2.0)
set(GLEW_FOUND TRUE)
CMAKE
echo "GLEW for Windows in $prefix"
