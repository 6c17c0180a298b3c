#include "matte/MatteStage.h"

namespace kyx {

void MatteStage::Init() { available_ = false; }

void MatteStage::Release() {
  cutOut_.Release();
  available_ = false;
}

bool MatteStage::Run(const FrameInput&, MatteFraming, double, const ffglex::FFGLScreenQuad&) { return false; }

void MatteStage::Draw(const FrameInput&, MatteView, const ffglex::FFGLScreenQuad&) {}

GLuint MatteStage::CutOutTexture(const FrameInput&, const ffglex::FFGLScreenQuad&) { return 0; }

}  // namespace kyx
