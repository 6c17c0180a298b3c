// Runs the debris stage's own passes (debris/DebrisPasses.h) on state the
// rig makes with the stage's own functions, without the framework around
// them: the frame's values are the test's, the analysis fields and the
// effect's output are fixtures the test uploads, and the composite draws into
// an RGBA32F picture that is read back as floats.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "GlObjects.h"
#include "core/FrameContext.h"
#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisMaterials.h"
#include "debris/DebrisPasses.h"
#include "debris/DebrisState.h"
#include "ffgl/ffglex/FFGLScreenQuad.h"

namespace kyxtest {

constexpr int kPieces = kyx::kDebrisPieces;
constexpr int kAtlasWidth = kyx::kDebrisAtlasWidth;
constexpr int kAtlasHeight = kyx::kDebrisAtlasHeight;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// The four planes of one piece, as stored.
struct PieceState {
  Rgba s0;  // pos.xy, vel.xy
  Rgba s1;  // life, gravity, angle, spin
  Rgba s2;  // size, phase, spawned, life scale
  Rgba s3;  // z, vz, tilt, tilt speed

  float x() const { return s0.r; }
  float y() const { return s0.g; }
  float vx() const { return s0.b; }
  float vy() const { return s0.a; }
  float life() const { return s1.r; }
  float size() const { return s2.r; }
  bool spawned() const { return s2.b == 1.0f; }
  float z() const { return s3.r; }
};

using DebrisState = std::array<PieceState, kPieces>;

// A float RGBA picture, rows from the bottom like GL.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  static Picture Filled(int w, int h, Rgba value);
};

// The two per-tile lists of the reach pass (one RGBA32F texel per 16 x 16
// pixels, 24 piece bits a channel): the pieces that can cover the tile and
// the pieces whose floor shadow can fall in it.
struct ReachLists {
  Picture pieces;
  Picture shadows;
};

// Per-frame values the pipeline would pass to the simulation.
struct FrameInputs {
  float dt = 1.0f / 60.0f;
  float amount = 0.35f;
  float inertia = 1.0f;
  float collide = 1.0f;  // the Collide parameter; mCollide = collide * collideScale
  float ground = 1.0f;
  bool useMotion = true;
};

class DebrisRig {
 public:
  ~DebrisRig();
  // Needs a current GL 4.1 context. Compiles the programs and makes every
  // target as the stage does; false with *error filled when anything fails.
  bool Init(int fxWidth, int fxHeight, int fieldWidth, int fieldHeight, std::string* error);

  // Fixtures (RGBA; fields as floats that go into RGBA16F textures).
  void SetEffectOutput(const Picture& premultiplied);  // fxTex, RGBA8
  void SetMaskField(const Picture& field);              // r mask, g narrow, b wide blur
  void SetPhysicsField(const Picture& field);           // rg body velocity
  void SetMotionField(const Picture& field);            // r motion history
  void SetMaterial(const kyx::DebrisMaterial& material) { material_ = material; }
  // From now on the effect output and the atlas are 32-bit float textures, so
  // a test of the shading formulas reads them without 8-bit filtering steps.
  void UseFloatPictures();

  // One debris frame: frame counter, four stage passes, atlas capture, flip.
  void Step(const FrameInputs& inputs);
  // Only the pass for `stage` into the next copy, with the seed the next Step
  // would use; nothing flips and the frame counter does not move.
  void RunStageOnly(int stage, const FrameInputs& inputs);

  // The composite of the current copies into a fresh RGBA32F picture, by the
  // program of the material's shape, as the frame pipeline draws it.
  Picture Render(int width, int height, float lastDt);
  // Reach lists for the composites that follow; without them they visit every
  // piece. One picture stands for both lists.
  void SetReachList(const ReachLists& lists);
  void SetReachList(const Picture& tiles) { SetReachList(ReachLists{tiles, tiles}); }
  void ClearReachList();
  // The reach lists the stage's reach pass makes of the current copies for a
  // composite of width x height pixels (one texel a tile). It leaves no lists
  // for the composites that follow.
  ReachLists ListReach(int width, int height, float lastDt);

  DebrisState ReadState() const;           // current copies
  DebrisState ReadNextState() const;       // the copies the next Step writes
  void WriteState(const DebrisState& s);   // into the current copies
  Picture ReadAtlas() const;               // current copy, 0..1
  void WriteAtlas(const Picture& atlas);   // into the current copy

  float aspect() const { return static_cast<float>(fx_.width) / static_cast<float>(fx_.height); }
  unsigned frame() const { return frame_; }
  void SetFrame(unsigned frame) { frame_ = frame; }

 private:
  // The simulation's passes into the next copies for frame `frame`: every
  // plane, or only `onlyPlane`.
  void Simulate(unsigned frame, const FrameInputs& inputs, int onlyPlane);
  // The frame context of passes whose host framebuffer is `framebuffer`
  // (0: none) of width x height.
  kyx::FrameContext Context(GLuint framebuffer, int width, int height) const;
  kyx::DebrisFields Fields(bool useMotion) const;
  DebrisState ReadCopies(int copy) const;
  // The block with the material and the aspect; each pass adds its frame values.
  kyx::DebrisFrameBlock FrameBlock() const;
  void UploadBlock(const kyx::DebrisFrameBlock& block);

  kyx::DebrisState debris_;
  ffglex::FFGLScreenQuad quad_;
  RenderTarget fx_, mask_, phys_, motion_;
  GLenum pictureFormat_ = GL_RGBA8;
  unsigned frame_ = 0;
  kyx::DebrisMaterial material_ = kyx::DebrisMaterialRow(0);
};

}  // namespace kyxtest
