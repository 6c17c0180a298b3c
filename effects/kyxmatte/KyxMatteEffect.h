// Kyx Matte: the host's input premultiplied by a person matte, to chain in
// front of any effect. Without a matte (the stage is off, or could not run
// this frame) the input goes through unchanged.
#pragma once

#include "ffgl/ffglqs/Plugin.h"
#include "matte/MatteStage.h"

class KyxMatteEffect : public ffglqs::Effect {
 public:
  KyxMatteEffect();
  ~KyxMatteEffect() override;

  ffgl::FFResult Init() override;
  ffgl::FFResult Render(ffgl::ProcessOpenGLStruct* frame) override;
  void Clean() override;

  const kyx::MatteStage& Matte() const { return matte_; }

 private:
  // Draws the input unchanged with the main program over the bound target.
  void PassThrough(const kyx::FrameInput& input);

  ffglqs::ParamOption* framing_ = nullptr;
  ffglqs::ParamOption* view_ = nullptr;
  kyx::MatteStage matte_;
  GLint inputLocation_ = -1;
  GLint maxUVLocation_ = -1;
};
