/*
 * Builds and draws the copy program. Build compiles the embedded shaders once, ties the
 * `inputTexture` sampler to texture unit 0 for good and makes the vertex array. Draw then samples
 * only the part of the input's texture that holds the picture, and unbinds everything it bound.
 */
#include "tools/kyxhost/commands/CopyProgram.h"

#include "ffgl/GlApi.h"

#include "tools/kyxhost/commands/GlslProgram.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace kyxhost {

CopyProgram::~CopyProgram() {
  if (program_) glDeleteProgram(program_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

bool CopyProgram::Build(std::string* error) {
  program_ = BuildGlslProgram("kyxhost_copy_vertex.glsl", "kyxhost_copy_fragment.glsl", "the copy program", error);
  if (!program_) return false;
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "inputTexture"), 0);
  maxUVLocation_ = glGetUniformLocation(program_, "maxUV");
  glUseProgram(0);
  // This vertex array gets no attribute buffers; Draw binds it for its draw call all the same.
  glGenVertexArrays(1, &vertexArray_);
  return true;
}

void CopyProgram::Draw(const InputTexture& input) const {
  const auto* record = input.Record();
  glUseProgram(program_);
  // A texture can be larger than its picture, so maxUV scales the texture coordinates down to the
  // used part; a 1920 wide picture in a 2048 wide texture gives 0.9375.
  glUniform2f(maxUVLocation_, static_cast<float>(record->Width) / static_cast<float>(record->HardwareWidth),
              static_cast<float>(record->Height) / static_cast<float>(record->HardwareHeight));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, record->Handle);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

}  // namespace kyxhost
