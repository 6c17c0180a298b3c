#include "effects/kyxmatte/KyxMatteEffect.h"

#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "shaders/ShaderResources.h"

using ffglqs::ParamOption;

namespace {

kyx::FrameInput InputOf(const ffgl::FFGLTextureStruct& texture) {
  kyx::FrameInput input;
  input.texture = texture.Handle;
  input.allocatedWidth = static_cast<int>(texture.HardwareWidth);
  input.allocatedHeight = static_cast<int>(texture.HardwareHeight);
  if (texture.HardwareWidth)
    input.maxUV[0] = static_cast<float>(texture.Width) / static_cast<float>(texture.HardwareWidth);
  if (texture.HardwareHeight)
    input.maxUV[1] = static_cast<float>(texture.Height) / static_cast<float>(texture.HardwareHeight);
  return input;
}

// The host's framebuffers and viewport at the start of a frame, put back
// before the frame draws its result, whatever the matte passes bound.
class HostTarget {
 public:
  HostTarget() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }
  void Rebind() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }

 private:
  GLint draw_ = 0;
  GLint read_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
};

template <typename Enum>
Enum OptionOf(const ParamOption& option) {
  return static_cast<Enum>(option.GetCurrentIndex());
}

}  // namespace

KyxMatteEffect::KyxMatteEffect() {
  auto framing = ParamOption::Create("Framing", {"Whole Picture", "Follow Person"}, 1);
  auto view = ParamOption::Create("View", {"Cut Out", "Matte"}, 0);
  framing_ = framing.get();
  view_ = view.get();
  AddParam(std::move(framing));
  AddParam(std::move(view));
  SetFragmentShader(std::string(kyx::ShaderSource("kyxmatte_main.glsl")));
}

// Destruction releases no GL object: the platform layer has always run Clean before.
KyxMatteEffect::~KyxMatteEffect() = default;

ffgl::FFResult KyxMatteEffect::Init() {
  inputLocation_ = MainShader().FindUniform("inputTexture");
  maxUVLocation_ = MainShader().FindUniform("maxUV");
  // Without a matte the plugin still instantiates and passes the input through.
  matte_.Init();
  return ffgl::kSuccess;
}

ffgl::FFResult KyxMatteEffect::Render(ffgl::ProcessOpenGLStruct* frame) {
  if (!frame || frame->numInputTextures == 0 || !frame->inputTextures || !frame->inputTextures[0])
    return ffgl::kFail;
  const kyx::FrameInput input = InputOf(*frame->inputTextures[0]);
  const HostTarget host;

  const bool matted = matte_.Available() &&
                      matte_.Run(input, OptionOf<kyx::MatteFraming>(*framing_), hostTime, Quad());
  host.Rebind();
  if (matted)
    matte_.Draw(input, OptionOf<kyx::MatteView>(*view_), Quad());
  else
    PassThrough(input);
  return ffgl::kSuccess;
}

void KyxMatteEffect::PassThrough(const kyx::FrameInput& input) {
  ffglex::ScopedShaderBinding program(MainShader().GetGLID());
  ffglex::Scoped2DTextureBinding texture(0, input.texture);
  glUniform1i(inputLocation_, 0);
  glUniform2f(maxUVLocation_, input.maxUV[0], input.maxUV[1]);
  Quad().Draw();
}

void KyxMatteEffect::Clean() { matte_.Release(); }
