# Link rules of the zig-macos toolchain, read after CMake's Darwin platform
# files so that they replace its own: executables, bundles and dylibs are all
# linked by KYX_MACOS_LINKER with the runtime archives at the end.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
      "${KYX_MACOS_LINKER} <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${KYX_MACOS_LINK_TAIL}")
  set(CMAKE_${lang}_CREATE_SHARED_MODULE
      "${KYX_MACOS_LINKER} <LANGUAGE_COMPILE_FLAGS> <CMAKE_SHARED_MODULE_CREATE_${lang}_FLAGS> <LINK_FLAGS> -o <TARGET> <OBJECTS> <LINK_LIBRARIES> ${KYX_MACOS_LINK_TAIL}")
  set(CMAKE_${lang}_CREATE_SHARED_LIBRARY
      "${KYX_MACOS_LINKER} <LANGUAGE_COMPILE_FLAGS> <CMAKE_SHARED_LIBRARY_CREATE_${lang}_FLAGS> <LINK_FLAGS> -o <TARGET> <SONAME_FLAG><TARGET_INSTALLNAME_DIR><TARGET_SONAME> <OBJECTS> <LINK_LIBRARIES> ${KYX_MACOS_LINK_TAIL}")
endforeach()
