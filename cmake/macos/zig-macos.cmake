# Cross-building one macOS slice (arm64 or x86_64, macOS 11 or later) on
# Linux: zig's clang compiles against zig's bundled macOS headers and libc++;
# Debian's clang driver with ld64.lld links, because zig's own Mach-O linker
# makes no bundles and cannot limit the exports. scripts/build-macos.sh sets
# the cache entries below and builds the runtime archives first.
#
#   KYX_MACOS_ARCH     aarch64 or x86_64
#   KYX_ZIG            the zig 0.11.0 compiler
#   KYX_ZIG_CACHE      where zig keeps what it built (libc++ among it)
#   KYX_MACOS_RUNTIME  zig's libc++.a, libc++abi.a and libcompiler_rt.a for
#                      this slice, linked into every binary and kept private
#   KYX_MACOS_SYSROOT  a folder holding usr/lib/libSystem.tbd (macOS 11)
#   KYX_CLANG, KYX_LD64_LLD  Debian's clang and ld64.lld
#
# Every link signs its output ad hoc (arm64 Macs run no unsigned code); nothing
# may rewrite a binary after its link.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)

set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KYX_MACOS_ARCH KYX_ZIG KYX_ZIG_CACHE KYX_MACOS_RUNTIME
    KYX_MACOS_SYSROOT KYX_CLANG KYX_LD64_LLD KYX_LLVM_AR KYX_LLVM_RANLIB)
foreach(var KYX_MACOS_ARCH KYX_ZIG KYX_ZIG_CACHE KYX_MACOS_RUNTIME KYX_MACOS_SYSROOT KYX_CLANG
        KYX_LD64_LLD KYX_LLVM_AR KYX_LLVM_RANLIB)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "zig-macos.cmake: ${var} is not set (scripts/build-macos.sh sets it)")
  endif()
endforeach()

if(KYX_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
  set(kyx_link_target arm64-apple-macos11.0)
elseif(KYX_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(kyx_link_target x86_64-apple-macos11.0)
else()
  message(FATAL_ERROR "zig-macos.cmake: KYX_MACOS_ARCH must be aarch64 or x86_64, not ${KYX_MACOS_ARCH}")
endif()

# CMake wants one program per compiler; these wrappers give zig its
# subcommand, target and cache. They sit in the cache folder, away from any
# build tree, so that try_compile finds them too.
set(kyx_tools ${KYX_ZIG_CACHE}/tools-${KYX_MACOS_ARCH})
file(MAKE_DIRECTORY ${kyx_tools})
foreach(lang cc c++)
  set(kyx_text "#!/bin/sh\nZIG_GLOBAL_CACHE_DIR='${KYX_ZIG_CACHE}/global' ZIG_LOCAL_CACHE_DIR='${KYX_ZIG_CACHE}/local' \\\n  exec '${KYX_ZIG}' ${lang} -target ${KYX_MACOS_ARCH}-macos.11.0 \"$@\"\n")
  set(kyx_old "")
  if(EXISTS ${kyx_tools}/zig-${lang})
    file(READ ${kyx_tools}/zig-${lang} kyx_old)
  endif()
  if(NOT kyx_old STREQUAL kyx_text)
    file(WRITE ${kyx_tools}/zig-${lang} "${kyx_text}")
    file(CHMOD ${kyx_tools}/zig-${lang} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
set(CMAKE_C_COMPILER ${kyx_tools}/zig-cc)
set(CMAKE_CXX_COMPILER ${kyx_tools}/zig-c++)
set(CMAKE_AR ${KYX_LLVM_AR} CACHE FILEPATH "")
set(CMAKE_RANLIB ${KYX_LLVM_RANLIB} CACHE FILEPATH "")

# The link: clang's Darwin driver with ld64.lld, no default libraries, the
# macOS 11 libSystem stub, the runtime archives after everything else, and an
# ad-hoc signature. LIBRARY_PATH of the build machine must not reach it.
list(JOIN KYX_MACOS_RUNTIME " " kyx_runtime)
set(KYX_MACOS_LINKER
    "env -u LIBRARY_PATH ${KYX_CLANG} -target ${kyx_link_target} --ld-path=${KYX_LD64_LLD} -mlinker-version=705 -nostdlib -isysroot ${KYX_MACOS_SYSROOT} -Wl,-dead_strip")
set(KYX_MACOS_LINK_TAIL "${kyx_runtime} -lSystem -Wl,-adhoc_codesign")
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-macos-rules.cmake)

# Nothing of the build machine is a macOS library or header.
set(CMAKE_FIND_ROOT_PATH ${KYX_MACOS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
