// A full-screen textured quad that copies an input texture into the bound
// framebuffer: the reference cost for `kyxhost bench`.
#pragma once

#include <cstdint>
#include <string>

namespace kyxhost {

class InputTexture;

class CopyProgram {
 public:
  CopyProgram() = default;
  ~CopyProgram();  // needs the context it was built in current
  CopyProgram(const CopyProgram&) = delete;
  CopyProgram& operator=(const CopyProgram&) = delete;

  // Compiles and links; false with *error set on failure.
  bool Build(std::string* error);
  // Draws `input` over the current viewport of the bound framebuffer and
  // leaves the context in the host's default state again.
  void Draw(const InputTexture& input) const;

 private:
  std::uint32_t program_ = 0;
  std::uint32_t vertexArray_ = 0;
  int maxUVLocation_ = -1;
};

}  // namespace kyxhost
