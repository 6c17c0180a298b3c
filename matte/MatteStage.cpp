/*
 * Runs the shared segmentation network once a frame on a chosen region of the host input, then
 * draws or renders the input cut out by the network's matte. Init compiles the programs and must
 * succeed before Run does anything. Draw, CutOutTexture and MatteTexture return early unless Run
 * set ran_ in the same frame. While following a person, each Run reduces the matte to a 32 × 32
 * grid and queues a read of it into one of two pixel-pack buffers; the next Run maps that buffer
 * and feeds it to PersonFraming, which picks the region after that. Any setup failure goes through
 * TurnOff, which logs the reason and releases everything.
 */
#include "matte/MatteStage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/FrameworkProgram.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"
#include "ffgl/HostLog.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "instrumentation/PassDetail.h"
#include "matte/SharedNetwork.h"
#include "core/ShaderAssembly.h"

namespace kyx {

namespace {

// Bounds, in host seconds, on the step handed to the framing: at most 1/15 s and at least 1/240 s,
// with 1/60 s when no usable host time is known.
constexpr float kShortestStep = 1.0f / 240.0f, kLongestStep = 1.0f / 15.0f, kDefaultStep = 1.0f / 60.0f;

// Saves and restores what a read into a pixel-pack buffer changes.
class ScopedPackState {
 public:
  // The current pack binding and the four pack parameters are read first so the destructor can
  // restore them. Then `buffer` is bound with tight, unskipped rows, so a 32-wide RGBA8 read lands
  // at offset 0 as rows of 128 bytes with no padding.
  explicit ScopedPackState(GLuint buffer) {
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &buffer_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength_);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows_);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  }
  // Restores the host's pack parameters and its buffer binding on every way out of the scope,
  // including an early return after a failed mapping.
  ~ScopedPackState() {
    glPixelStorei(GL_PACK_ALIGNMENT, alignment_);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength_);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows_);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(buffer_));
  }
  ScopedPackState(const ScopedPackState&) = delete;
  ScopedPackState& operator=(const ScopedPackState&) = delete;

 private:
  GLint buffer_ = 0, alignment_ = 4, rowLength_ = 0, skipRows_ = 0, skipPixels_ = 0;
};

// 32 × 32 texels × 4 bytes = 4096: the size of each pixel-pack buffer and of each mapping.
constexpr int kCoarseBytes = CoarseMatte::kSize * CoarseMatte::kSize * 4;

// True when each pixel of the host viewport is one texel of the picture.
bool ViewportHasPictureSize(const FrameContext& f) {
  // The visible size is the allocation scaled by maxUV, e.g. a 2048-wide allocation with maxUV
  // 0.9375 shows 1920 pixels. The viewport must equal the rounded values exactly.
  const float visibleWidth = static_cast<float>(f.input.allocatedWidth) * f.input.maxUV[0];
  const float visibleHeight = static_cast<float>(f.input.allocatedHeight) * f.input.maxUV[1];
  return f.viewport[2] == std::lround(visibleWidth) && f.viewport[3] == std::lround(visibleHeight);
}

// Binds a texture on a unit for a pass and points the sampler at `location` to it.
void BindUnitAt(GLint location, GLuint unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(location, static_cast<GLint>(unit));
}

}  // namespace

// Passes `defines` (none when null) through WithMatteSampling before compiling. On failure it
// returns before any uniform lookup.
bool MatteStage::CompileCutOut(CutOutProgram& p, const char* defines) {
  const std::string text = WithMatteSampling(defines ? defines : "");
  if (!CompileFrameworkProgram(p.shader, "matte_cut_out.glsl", text.c_str())) return false;
  p.inputTexture = p.shader.FindUniform("inputTexture");
  p.matte = p.shader.FindUniform("matte");
  p.maxUV = p.shader.FindUniform("maxUV");
  p.region = p.shader.FindUniform("matteRegion");
  p.viewOrigin = p.shader.FindUniform("viewOrigin");
  return true;
}

// Release runs first, so a second Init starts from nothing. A null network or any failed compile
// goes to TurnOff, which leaves available_ false, so later Runs return at once. The tensors, the
// coarse target and the readback buffers are made on the first Run, not here.
void MatteStage::Init() {
  Release();
  std::string error;
  network_ = AcquireNetwork(error);
  if (!network_) return TurnOff(error);
  // The four cut-out variants differ only by define: plain, matte view, input-allocation size
  // (used by CutOutTexture) and picture-size viewport (used by Draw).
  if (!CompileFrameworkProgram(inputProgram_, setup_.inputProgramFile) ||
      !CompileFrameworkProgram(coarseProgram_, "matte_coarse.glsl") || !CompileCutOut(drawCutOut_, nullptr) ||
      !CompileCutOut(drawMatte_, "#define FX_MATTE_VIEW\n") ||
      !CompileCutOut(sameSizeCutOut_, "#define FX_SAME_SIZE\n") ||
      !CompileCutOut(pictureSizeCutOut_, "#define FX_PICTURE_SIZE\n"))
    return TurnOff("a program failed to compile");
  inputTexture_ = inputProgram_.FindUniform("inputTexture");
  visibleSize_ = inputProgram_.FindUniform("visibleSize");
  inputRegion_ = inputProgram_.FindUniform("region");
  coarseMatte_ = coarseProgram_.FindUniform("matte");
  available_ = true;
}

void MatteStage::TurnOff(const std::string& reason) {
  const std::string line = "Kyx matte off: " + reason + "; the input is used as it is";
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  ffgl::SendToHostLog(line);
  Release();
}

// Frees what Init and Run made, hands the network to ReleaseNetwork and puts the framing back on
// the whole picture. paused_, lastFraming_ and readbackIndex_ keep their values.
void MatteStage::Release() {
  ReleaseNetwork(network_);
  inputProgram_.FreeGLResources();
  coarseProgram_.FreeGLResources();
  drawCutOut_.shader.FreeGLResources();
  drawMatte_.shader.FreeGLResources();
  sameSizeCutOut_.shader.FreeGLResources();
  pictureSizeCutOut_.shader.FreeGLResources();
  coarse_.Release();
  // Both buffers are generated together, so a zero first name means neither exists.
  if (readback_[0] != 0) glDeleteBuffers(2, readback_);
  readback_[0] = readback_[1] = 0;
  readbackFilled_[0] = readbackFilled_[1] = false;
  cutOut_.Release();
  framing_.Reset();
  region_ = kWholePicture;
  hasHostTime_ = false;
  ran_ = false;
  available_ = false;
}

// Only the missing parts are made, so a call after a partial success makes just what is still
// absent. On failure `error` holds the text TurnOff logs.
bool MatteStage::EnsureFrameTargets(std::string& error) {
  if (!network_->EnsureTensors(error)) return false;
  if (!coarse_.Exists() && !coarse_.Initialise(CoarseMatte::kSize, CoarseMatte::kSize, GL_RGBA8)) {
    error = "the framing target could not be made";
    return false;
  }
  if (readback_[0] == 0) {
    GLint previous = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previous);
    // Two buffers let this frame's read fill one while the other, filled a frame earlier, is
    // mapped. Passing no data only reserves 4096 bytes each. The previous pack binding is put back
    // afterwards.
    glGenBuffers(2, readback_);
    for (GLuint buffer : readback_) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, kCoarseBytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previous));
  }
  return true;
}

float MatteStage::StepFrom(double hostTime) {
  float step = kDefaultStep;
  if (hasHostTime_ && hostTime > lastHostTime_)
    step = std::clamp(static_cast<float>(hostTime - lastHostTime_), kShortestStep, kLongestStep);
  lastHostTime_ = hostTime;
  hasHostTime_ = true;
  return step;
}

bool MatteStage::Run(const FrameContext& f, MatteFraming framing) {
  // Cleared first, so a skipped or failed run leaves the draws and MatteTexture with nothing this
  // frame.
  ran_ = false;
  if (!available_) return false;
  std::string error;
  if (!network_->TensorsExist() || !coarse_.Exists() || readback_[0] == 0) {
    // Failure to make any target turns the whole stage off, not just this frame.
    if (!EnsureFrameTargets(error)) {
      TurnOff(error);
      return false;
    }
  }
  const float step = StepFrom(f.hostTime);
  // After frames without the matte, or on another framing, what was found
  // before says nothing about the picture now.
  if (framing != lastFraming_ || paused_) {
    // Clearing the filled flags drops any observation still pending from the old framing, so the
    // next region is chosen with no observation.
    framing_.Reset();
    readbackFilled_[0] = readbackFilled_[1] = false;
    lastFraming_ = framing;
    paused_ = false;
  }
  if (framing == MatteFraming::WholePicture) {
    region_ = kWholePicture;
  } else {
    // StartObservation flips readbackIndex_ after filling a buffer, so the other index is the
    // buffer filled on the previous following run. That leaves the copy a frame to finish before
    // it is mapped. The region stored with it lets FindPeople place the cells where that run
    // looked.
    const int previous = readbackIndex_ ^ 1;
    const bool observed = readbackFilled_[previous] && ReadObservation();
    const float visibleWidth = static_cast<float>(f.input.allocatedWidth) * f.input.maxUV[0];
    const float visibleHeight = static_cast<float>(f.input.allocatedHeight) * f.input.maxUV[1];
    // Aspect of the visible picture in pixels, e.g. 1920 / 1080 ≈ 1.778; it falls back to 1 when
    // the visible height is zero.
    const float aspect = visibleHeight > 0.0f ? visibleWidth / visibleHeight : 1.0f;
    region_ = framing_.Next(observed ? &observed_ : nullptr, readbackRegion_[previous], aspect, step);
  }

  BeginPassDetail(kDetailMatteInput);
  DrawNetworkInput(f);
  BeginPassDetail(kDetailMatteNetwork);
  network_->Run(f);
  // Only the following framing uses observations, so on the whole picture no coarse pass or
  // readback is spent.
  if (framing == MatteFraming::FollowPerson) StartObservation(f);
  EndPassDetail();
  ran_ = true;
  return true;
}

void MatteStage::DrawNetworkInput(const FrameContext& f) {
  const TensorTarget& tensor = network_->InputTarget();
  ScopedPassTarget target(f, tensor.GetGLID(), tensor.GetWidth(), tensor.GetHeight());
  ffglex::ScopedShaderBinding program(inputProgram_.GetGLID());
  BindUnitAt(inputTexture_, units::Pass(0), f.input.texture);
  glUniform2f(visibleSize_, static_cast<float>(f.input.allocatedWidth) * f.input.maxUV[0],
              static_cast<float>(f.input.allocatedHeight) * f.input.maxUV[1]);
  glUniform4f(inputRegion_, region_.x0, region_.y0, region_.x1, region_.y1);
  f.quad->Draw();
  UnbindUnits(1);
}

// The filled flag is cleared before mapping, so each buffer is read at most once. When mapping
// fails, false makes the framing go on with no observation. Only the first byte of each texel
// (red) is kept, scaled from 0..255 to 0..1.
bool MatteStage::ReadObservation() {
  const int previous = readbackIndex_ ^ 1;
  readbackFilled_[previous] = false;
  ScopedPackState pack(readback_[previous]);
  const auto* bytes =
      static_cast<const unsigned char*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, kCoarseBytes, GL_MAP_READ_BIT));
  if (!bytes) return false;
  for (int i = 0; i < CoarseMatte::kSize * CoarseMatte::kSize; ++i)
    observed_.cells[i] = static_cast<float>(bytes[4 * i]) / 255.0f;
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  return true;
}

void MatteStage::Pause() { paused_ = true; }

// Reduces the network output through the coarse program into the 32 × 32 target. With a pack
// buffer bound, glReadPixels copies into that buffer at offset 0 instead of client memory; the
// data is mapped on the next run. The read sits inside the block so coarse_ is still the bound
// target. The block closes before the bookkeeping, so pack state and target are restored first.
// Then the region used is stored beside the buffer and the index flips.
void MatteStage::StartObservation(const FrameContext& f) {
  {
    ScopedPassTarget target(f, coarse_);
    ffglex::ScopedShaderBinding program(coarseProgram_.GetGLID());
    BindUnitAt(coarseMatte_, units::Pass(0), network_->OutputTexture());
    f.quad->Draw();
    UnbindUnits(1);
    ScopedPackState pack(readback_[readbackIndex_]);
    glReadPixels(0, 0, CoarseMatte::kSize, CoarseMatte::kSize, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  readbackRegion_[readbackIndex_] = region_;
  readbackFilled_[readbackIndex_] = true;
  readbackIndex_ ^= 1;
}

void MatteStage::DrawCutOut(CutOutProgram& p, const FrameContext& f) {
  // Input goes on pass unit 0 and the matte on unit 1. The region tells the program which part of
  // the picture the matte covers, and the viewport origin locates the bound target. The quad is
  // drawn into whatever framebuffer is bound, and both units are unbound after.
  ffglex::ScopedShaderBinding program(p.shader.GetGLID());
  BindUnitAt(p.inputTexture, units::Pass(0), f.input.texture);
  BindUnitAt(p.matte, units::Pass(1), network_->OutputTexture());
  glUniform2f(p.maxUV, f.input.maxUV[0], f.input.maxUV[1]);
  glUniform4f(p.region, region_.x0, region_.y0, region_.x1, region_.y1);
  glUniform2i(p.viewOrigin, f.viewport[0], f.viewport[1]);
  f.quad->Draw();
  UnbindUnits(2);
}

void MatteStage::Draw(const FrameContext& f, MatteView view) {
  if (!ran_) return;
  BeginPassDetail(kDetailMatteCutOut);
  // The matte view always uses drawMatte_. The cut-out uses the picture-size variant only when the
  // viewport is exactly the visible picture, and the general one otherwise.
  DrawCutOut(view == MatteView::Matte ? drawMatte_ : ViewportHasPictureSize(f) ? pictureSizeCutOut_ : drawCutOut_, f);
  EndPassDetail();
}

GLuint MatteStage::CutOutTexture(const FrameContext& f) {
  if (!ran_) return 0;
  // The target follows the input's allocated size, clamped to at least 1 × 1, and is remade when
  // that size changes. It is redrawn on every call; 0 means no run this frame or no target.
  const int width = std::max(1, f.input.allocatedWidth), height = std::max(1, f.input.allocatedHeight);
  if (cutOut_.Exists() && (cutOut_.GetWidth() != width || cutOut_.GetHeight() != height)) cutOut_.Release();
  if (!cutOut_.Exists() && !cutOut_.Initialise(width, height, GL_RGBA8)) return 0;
  ScopedPassTarget target(f, cutOut_);
  BeginPassDetail(kDetailMatteCutOut);
  DrawCutOut(sameSizeCutOut_, f);
  EndPassDetail();
  return cutOut_.GetTextureId();
}

}  // namespace kyx
