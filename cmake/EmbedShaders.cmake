# Turns GLSL files into a generated C++ source that holds each text as a byte
# array, looked up by file name through kyx::ShaderSource().
function(kyx_embed_shaders target)
  set(files ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DFILES=${files}"
            -P ${CMAKE_SOURCE_DIR}/cmake/WriteShaderResources.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/WriteShaderResources.cmake
    COMMENT "Embedding GLSL texts"
    VERBATIM)
  add_library(${target} OBJECT ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
