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

// The frame the matte passes read: the input, the time, and the host's
// framebuffers and viewport at the start of the frame, which every pass gives
// back when it is done.
kyx::FrameContext FrameOf(const kyx::FrameInput& input, double hostTime, const ffglex::FFGLScreenQuad& quad) {
  kyx::FrameContext f;
  f.quad = &quad;
  f.input = input;
  f.hostTime = hostTime;
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_VIEWPORT, f.viewport);
  f.hostDraw = static_cast<GLuint>(draw);
  f.hostRead = static_cast<GLuint>(read);
  return f;
}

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
  const kyx::FrameContext f = FrameOf(input, hostTime, Quad());

  const bool matted = matte_.Available() && matte_.Run(f, OptionOf<kyx::MatteFraming>(*framing_));
  if (matted)
    matte_.Draw(f, OptionOf<kyx::MatteView>(*view_));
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
