# Installing the plugin where FFGL hosts look for it, and the archive a user
# downloads: KyxMoonpearl-<version>-windows-x64.zip or
# KyxMoonpearl-<version>-linux-x64.tar.gz.
#
# `cmake --install` puts the plugins (Kyx Moonpearl and Kyx Matte) into
# <prefix>/<KYX_PLUGIN_INSTALL_DIR>.
# On Windows the prefix defaults to the shared "Common Files" folder, so the
# DLLs land in C:/Program Files/Common Files/FFGL; elsewhere in
# <prefix>/lib/ffgl. Both can be changed: cmake --install BUILD --prefix DIR.
# A macOS build is one slice of the universal bundle; scripts/build-macos.sh
# joins the slices and makes KyxMoonpearl-<version>-macos-universal.zip.
if(APPLE)
  return()
endif()

if(WIN32)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "C:/Program Files/Common Files" CACHE PATH "Install prefix" FORCE)
  endif()
  set(KYX_PLUGIN_INSTALL_DIR "FFGL" CACHE STRING "Plugin folder under the install prefix")
  set(KYX_PACKAGE_SYSTEM windows-x64)
  set(CPACK_GENERATOR ZIP)
else()
  set(KYX_PLUGIN_INSTALL_DIR "lib/ffgl" CACHE STRING "Plugin folder under the install prefix")
  set(KYX_PACKAGE_SYSTEM linux-x64)
  set(CPACK_GENERATOR TGZ)
endif()

set(KYX_PLUGINS KyxMoonpearl KyxMatte)
install(TARGETS ${KYX_PLUGINS}
  RUNTIME DESTINATION ${KYX_PLUGIN_INSTALL_DIR}
  LIBRARY DESTINATION ${KYX_PLUGIN_INSTALL_DIR})

# The archive holds, at its top level, the stripped plugins, the install text
# and the licences, laid out in package/ by every build.
set(KYX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
# Every plugin carries the segmentation network's weights; each Windows DLL
# also GLEW and the mingw-w64 runtime.
set(KYX_PACKAGE_TEXTS ${CMAKE_SOURCE_DIR}/cmake/package/INSTALL.txt ${CMAKE_SOURCE_DIR}/cmake/package/LICENSE.txt
  ${CMAKE_SOURCE_DIR}/cmake/package/THIRD-PARTY-NOTICES.txt)
add_custom_target(kyx_package_layout ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KYX_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KYX_PACKAGE_DIR}
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${KYX_PACKAGE_DIR}/$<TARGET_FILE_NAME:KyxMoonpearl>
          $<TARGET_FILE:KyxMoonpearl>
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${KYX_PACKAGE_DIR}/$<TARGET_FILE_NAME:KyxMatte>
          $<TARGET_FILE:KyxMatte>
  COMMAND ${CMAKE_COMMAND} -E copy ${KYX_PACKAGE_TEXTS} ${KYX_PACKAGE_DIR}
  DEPENDS ${KYX_PLUGINS} ${KYX_PACKAGE_TEXTS}
  VERBATIM)

set(CPACK_PACKAGE_NAME KyxMoonpearl)
set(CPACK_PACKAGE_VENDOR Kyx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME KyxMoonpearl-${PROJECT_VERSION}-${KYX_PACKAGE_SYSTEM})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES ${KYX_PACKAGE_DIR} .)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
