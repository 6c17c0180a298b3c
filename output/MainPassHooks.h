// The effect's hooks around its main pass.
#pragma once

#include "ffgl/GlApi.h"

namespace kyx {

class MainPassHooks {
 public:
  virtual void BrandPrepare(GLuint mainProgram) = 0;
  virtual void PreDraw() = 0;
  virtual void PostDraw() = 0;
  virtual void BrandFinish() = 0;

 protected:
  ~MainPassHooks() = default;
};

}  // namespace kyx
