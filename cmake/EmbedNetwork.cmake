# The segmentation network, read at build time: the committed file must match
# its committed checksum, and the converter turns it into a C++ source with the
# passes and the weights, compiled into every plugin.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KYX_NETWORK_DIR ${CMAKE_SOURCE_DIR}/third_party/selfie_segmentation)
set(KYX_NETWORK_MODEL ${KYX_NETWORK_DIR}/selfie_segmentation.tflite)
set(KYX_NETWORK_SHA256 ${KYX_NETWORK_DIR}/selfie_segmentation.sha256)
set(KYX_NETWORK_SOURCE ${CMAKE_BINARY_DIR}/generated/SegmentationNetwork.cpp)

file(SHA256 ${KYX_NETWORK_MODEL} kyx_network_digest)
file(READ ${KYX_NETWORK_SHA256} kyx_network_expected)
string(STRIP "${kyx_network_expected}" kyx_network_expected)
if(NOT kyx_network_digest STREQUAL kyx_network_expected)
  message(FATAL_ERROR "${KYX_NETWORK_MODEL}: sha256 ${kyx_network_digest}, expected ${kyx_network_expected}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KYX_NETWORK_MODEL} ${KYX_NETWORK_SHA256})

add_custom_command(
  OUTPUT ${KYX_NETWORK_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/network/convert_network.py
          ${KYX_NETWORK_MODEL} ${KYX_NETWORK_SHA256} ${KYX_NETWORK_SOURCE}
  DEPENDS ${KYX_NETWORK_MODEL} ${KYX_NETWORK_SHA256}
          ${CMAKE_SOURCE_DIR}/cmake/network/convert_network.py ${CMAKE_SOURCE_DIR}/cmake/network/tflite_reader.py
  COMMENT "Converting the segmentation network"
  VERBATIM)
