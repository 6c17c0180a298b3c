/*
 * Builds the debris stage's programs and targets with the stage's own functions, then lets a test
 * drive them directly. Fixtures arrive as float Pictures and go into GL textures: bytes for RGBA8
 * targets, floats otherwise. Before each pass, a frame block holding the rig's material, aspect
 * and that pass's values is uploaded to the stage's uniform binding. Step simulates into the next
 * copies and then flips debrisIndex, so ReadState, WriteState, ReadAtlas and WriteAtlas afterwards
 * address what Step just wrote. Every other call uses objects Init makes, under a current GL
 * context.
 */
#include "DebrisRig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisResources.h"

namespace kyxtest {

// The pixel count is computed in size_t, so a large w * h does not overflow int.
Picture Picture::Filled(int w, int h, Rgba value) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, value);
  return p;
}

namespace {

std::vector<unsigned char> ToBytes(const Picture& p) {
  std::vector<unsigned char> bytes(p.pixels.size() * 4);
  auto byte = [](float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<unsigned char>(v * 255.0f + 0.5f);
  };
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    bytes[i * 4 + 0] = byte(p.pixels[i].r);
    bytes[i * 4 + 1] = byte(p.pixels[i].g);
    bytes[i * 4 + 2] = byte(p.pixels[i].b);
    bytes[i * 4 + 3] = byte(p.pixels[i].a);
  }
  return bytes;
}

Picture ReadFramebuffer(GLuint framebuffer, int width, int height) {
  Picture p = Picture::Filled(width, height, Rgba{});
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Rows are read tightly packed and bottom row first, which matches Picture's layout.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, p.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return p;
}

Picture ReadTarget(const ffglex::FFGLFBO& target) {
  return ReadFramebuffer(target.GetGLID(), target.GetWidth(), target.GetHeight());
}

// Replaces a target's texture: floats for float targets, bytes for RGBA8.
void UploadTarget(const ffglex::FFGLFBO& target, const void* pixels, bool floats) {
  // The texture must already be the target's size, and pixels must hold width * height * 4 values
  // of the chosen type.
  glBindTexture(GL_TEXTURE_2D, target.GetTextureId());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.GetWidth(), target.GetHeight(), GL_RGBA,
                  floats ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Fields are half-float textures, so uploaded values are rounded to half precision.
bool MakeField(RenderTarget& target, int w, int h) { return target.Make(w, h, GL_RGBA16F); }

void UploadField(RenderTarget& target, const Picture& field) {
  // A picture of another size remakes the target at that size with its data; a matching one only
  // replaces the contents.
  if (field.width != target.width || field.height != target.height) {
    target.Make(field.width, field.height, GL_RGBA16F, field.pixels.data());
    return;
  }
  target.Upload(field.pixels.data());
}

}  // namespace

DebrisRig::~DebrisRig() {
  kyx::FreeDebrisPrograms(debris_);
  kyx::ReleaseDebrisTargets(debris_);
  quad_.Release();
}

bool DebrisRig::Init(int fxWidth, int fxHeight, int fieldWidth, int fieldHeight, std::string* error) {
  // Programs compile first, so the error tells a shader failure apart from a target failure; the
  // && chain then stops at the first target that fails.
  if (!kyx::CompileDebrisPrograms(debris_, kyx::DebrisSetup{})) {
    *error = "a debris program does not compile";
    return false;
  }
  const bool ok = quad_.Initialise() && kyx::MakeDebrisTargets(debris_, kyx::kDebrisAtlasWidth) &&
                  fx_.Make(fxWidth, fxHeight, GL_RGBA8) && MakeField(mask_, fieldWidth, fieldHeight) &&
                  MakeField(phys_, fieldWidth, fieldHeight) && MakeField(motion_, fieldWidth, fieldHeight);
  if (!ok) {
    *error = "a debris test target is incomplete";
    return false;
  }
  // Clearing gives every fixture defined zero contents before a test uploads its own.
  fx_.Clear(0, 0, 0, 0);
  mask_.Clear(0, 0, 0, 0);
  phys_.Clear(0, 0, 0, 0);
  motion_.Clear(0, 0, 0, 0);
  return true;
}

// Afterwards, SetEffectOutput and WriteAtlas upload floats, because both test pictureFormat_.
void DebrisRig::UseFloatPictures() {
  pictureFormat_ = GL_RGBA32F;
  fx_.Make(fx_.width, fx_.height, pictureFormat_);
  for (ffglex::FFGLFBO& atlas : debris_.debrisAtlas) {
    atlas.Release();
    // Each atlas copy is rebuilt at the full atlas size as RGBA32F and cleared.
    atlas.Initialise(kAtlasWidth, kAtlasHeight, GL_RGBA32F);
    kyx::ClearTarget(atlas);
  }
}

void DebrisRig::SetEffectOutput(const Picture& premultiplied) {
  const std::vector<unsigned char> bytes = ToBytes(premultiplied);
  // RGBA8 takes the rounded bytes; any other format takes the picture's floats directly.
  const void* pixels = pictureFormat_ == GL_RGBA8 ? static_cast<const void*>(bytes.data()) : premultiplied.pixels.data();
  if (premultiplied.width != fx_.width || premultiplied.height != fx_.height)
    fx_.Make(premultiplied.width, premultiplied.height, pictureFormat_, pixels);
  else
    fx_.Upload(pixels);
}

void DebrisRig::SetMaskField(const Picture& field) { UploadField(mask_, field); }
void DebrisRig::SetPhysicsField(const Picture& field) { UploadField(phys_, field); }
void DebrisRig::SetMotionField(const Picture& field) { UploadField(motion_, field); }

kyx::FrameContext DebrisRig::Context(GLuint framebuffer, int width, int height) const {
  kyx::FrameContext f;
  f.quad = &quad_;
  // Only the viewport's width and height are set; the rest of the context keeps its defaults.
  f.viewport[2] = width;
  f.viewport[3] = height;
  f.hostDraw = f.hostRead = framebuffer;
  return f;
}

kyx::DebrisFields DebrisRig::Fields(bool useMotion) const {
  kyx::DebrisFields fields;
  fields.effect = fx_.texture.get();
  fields.physics = phys_.texture.get();
  fields.mask = mask_.texture.get();
  // Without motion, the mask texture stands in for the motion field.
  fields.motion = useMotion ? motion_.texture.get() : mask_.texture.get();
  return fields;
}

kyx::DebrisFrameBlock DebrisRig::FrameBlock() const {
  kyx::DebrisFrameBlock block{};
  block.material = material_;
  block.aspect = aspect();
  return block;
}

void DebrisRig::UploadBlock(const kyx::DebrisFrameBlock& block) {
  debris_.frameBlock.Upload(&block, sizeof block);
  glBindBufferBase(GL_UNIFORM_BUFFER, kyx::kDebrisFrameBinding, debris_.frameBlock.GetGLID());
}

void DebrisRig::Simulate(unsigned frame, const FrameInputs& in, int onlyPlane) {
  kyx::DebrisFrameBlock block = FrameBlock();
  block.useMotion = in.useMotion ? 1.0f : 0.0f;
  block.dt = in.dt;
  block.amount = in.amount;
  block.inertia = in.inertia;
  // The seed repeats every 9973 frames: frame 5 gives 5 * 0.61803 + 1 = 4.09015, and frame 9974
  // gives the same seed as frame 1, 1.61803.
  block.seed = static_cast<float>(frame % 9973u) * 0.61803f + 1.0f;
  block.mCollide = in.collide * material_.collideScale;
  block.mFloor = in.ground;
  UploadBlock(block);
  // Simulation passes have no host framebuffer and take the effect output's size.
  const kyx::FrameContext f = Context(0, fx_.width, fx_.height);
  kyx::RunDebrisSimulation(debris_, Fields(in.useMotion), f, onlyPlane);
  // The atlas is captured only when every plane ran, so a single-stage run leaves it untouched.
  if (onlyPlane == kyx::kEveryPlane) kyx::CaptureDebrisAtlas(debris_, Fields(in.useMotion), f);
}

void DebrisRig::Step(const FrameInputs& inputs) {
  ++frame_;
  Simulate(frame_, inputs, kyx::kEveryPlane);
  // The flip comes after the passes, so the copies just written become the current ones.
  debris_.debrisIndex ^= 1;
}

// Uses frame_ + 1 so the seed is the one the next Step would use; with no flip, ReadNextState
// shows the result.
void DebrisRig::RunStageOnly(int stage, const FrameInputs& inputs) { Simulate(frame_ + 1, inputs, stage); }

void DebrisRig::SetReachList(const ReachLists& lists) {
  // The list targets take the pieces picture's size, and both uploads assume the shadows picture
  // has that size too.
  EXPECT_TRUE(kyx::MakeReachLists(debris_, lists.pieces.width, lists.pieces.height));
  UploadTarget(debris_.reachList, lists.pieces.pixels.data(), true);
  UploadTarget(debris_.shadowList, lists.shadows.pixels.data(), true);
}

void DebrisRig::ClearReachList() { kyx::ReleaseReachLists(debris_); }

ReachLists DebrisRig::ListReach(int width, int height, float lastDt) {
  const int tile = kyx::kDebrisReachTile;
  // A partial tile at an edge counts as a whole one: with a tile of 16, a width of 24 gives 2
  // tiles.
  EXPECT_TRUE(kyx::MakeReachLists(debris_, (width + tile - 1) / tile, (height + tile - 1) / tile));
  kyx::DebrisFrameBlock block = FrameBlock();
  block.dt = lastDt;
  block.viewSize[0] = static_cast<float>(width);
  block.viewSize[1] = static_cast<float>(height);
  UploadBlock(block);
  kyx::TabulateDebrisPieces(debris_, Context(0, width, height));
  kyx::ListDebrisReach(debris_, Context(0, width, height));
  ReachLists lists{ReadTarget(debris_.reachList), ReadTarget(debris_.shadowList)};
  // Both lists are read back before being released, so later composites visit every piece.
  kyx::ReleaseReachLists(debris_);
  return lists;
}

Picture DebrisRig::Render(int width, int height, float lastDt) {
  RenderTarget out;
  out.Make(width, height, GL_RGBA32F);
  kyx::DebrisFrameBlock block = FrameBlock();
  block.dt = lastDt;
  // Pass time is the frame count times lastDt: frame 120 at 1/60 gives 2.0.
  block.ptime = static_cast<float>(frame_) * lastDt;
  // The composite uses reach lists only when SetReachList left some in place.
  block.useReach = debris_.ReachListsExist() ? 1.0f : 0.0f;
  block.viewSize[0] = static_cast<float>(width);
  block.viewSize[1] = static_cast<float>(height);
  UploadBlock(block);
  // The composite draws into the host's framebuffer: here, the picture.
  const kyx::FrameContext f = Context(out.framebuffer.get(), width, height);
  kyx::TabulateDebrisPieces(debris_, f);
  kyx::BindHost(f);
  kyx::DrawDebrisComposite(debris_, material_.mShape, Fields(true), f);
  // Unbinding keeps later GL calls from drawing into the local picture.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ReadFramebuffer(out.framebuffer.get(), width, height);
}

DebrisState DebrisRig::ReadCopies(int copy) const {
  DebrisState s{};
  for (int plane = 0; plane < kyx::kDebrisPlanes; ++plane) {
    // Each plane is one row of kPieces texels; plane k fills field s<k> of every piece.
    const Picture row = ReadTarget(debris_.debrisState[copy][plane]);
    for (int i = 0; i < kPieces; ++i) {
      Rgba* field[] = {&s[i].s0, &s[i].s1, &s[i].s2, &s[i].s3};
      *field[plane] = row.pixels[i];
    }
  }
  return s;
}

DebrisState DebrisRig::ReadState() const { return ReadCopies(debris_.debrisIndex); }
DebrisState DebrisRig::ReadNextState() const { return ReadCopies(debris_.debrisIndex ^ 1); }

// Mirrors ReadCopies, writing one row per plane into the current copy.
void DebrisRig::WriteState(const DebrisState& s) {
  for (int plane = 0; plane < kyx::kDebrisPlanes; ++plane) {
    std::vector<Rgba> row(kPieces);
    for (int i = 0; i < kPieces; ++i) {
      const Rgba* field[] = {&s[i].s0, &s[i].s1, &s[i].s2, &s[i].s3};
      row[i] = *field[plane];
    }
    UploadTarget(debris_.debrisState[debris_.debrisIndex][plane], row.data(), true);
  }
}

Picture DebrisRig::ReadAtlas() const { return ReadTarget(debris_.debrisAtlas[debris_.debrisIndex]); }

void DebrisRig::WriteAtlas(const Picture& atlas) {
  const ffglex::FFGLFBO& target = debris_.debrisAtlas[debris_.debrisIndex];
  // Float atlases take the picture as is; the RGBA8 atlas gets the clamped, rounded bytes of
  // ToBytes.
  if (pictureFormat_ != GL_RGBA8) {
    UploadTarget(target, atlas.pixels.data(), true);
    return;
  }
  const std::vector<unsigned char> bytes = ToBytes(atlas);
  UploadTarget(target, bytes.data(), false);
}

}  // namespace kyxtest
