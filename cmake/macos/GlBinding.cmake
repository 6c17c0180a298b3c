# The OpenGL binding of the macOS build: GlBinding.h and its loader,
# generated from the Khronos headers of the build machine (Debian libgl-dev
# and libegl-dev), holding the OpenGL 4.1 core API and nothing later, so that
# a later call cannot compile there. The pointers are filled from the OpenGL
# framework at run time (ffgl/GlEntryPointsCgl.cpp, kyxhost's GlContextCgl).

# Writes GlBinding.h, GlBindingLoader.cpp and KHR/khrplatform.h into `dir`
# at build time; the loader source is left in the variable named `loader`.
function(kyx_generate_gl_core_binding dir loader)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_file(KYX_GLCOREARB_H GL/glcorearb.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  find_file(KYX_KHRPLATFORM_H KHR/khrplatform.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH
            REQUIRED)
  set(generator ${CMAKE_SOURCE_DIR}/cmake/macos/generate_gl_loader.py)
  add_custom_command(
    OUTPUT ${dir}/GlBinding.h ${dir}/GlBindingLoader.cpp ${dir}/KHR/khrplatform.h
    COMMAND Python3::Interpreter ${generator} ${KYX_GLCOREARB_H} ${KYX_KHRPLATFORM_H} ${dir} 4.1
    DEPENDS ${generator} ${KYX_GLCOREARB_H} ${KYX_KHRPLATFORM_H}
    COMMENT "Generating the OpenGL 4.1 core binding"
    VERBATIM)
  set(${loader} ${dir}/GlBindingLoader.cpp PARENT_SCOPE)
endfunction()

if(APPLE)
  kyx_generate_gl_core_binding(${CMAKE_BINARY_DIR}/gl-binding kyx_gl_loader)
  add_library(kyx_gl STATIC ${kyx_gl_loader} ${CMAKE_SOURCE_DIR}/ffgl/OpenGlFrameworkCgl.cpp)
  target_include_directories(kyx_gl PRIVATE ${CMAKE_SOURCE_DIR})
  target_include_directories(kyx_gl PUBLIC ${CMAKE_BINARY_DIR}/gl-binding)
endif()
