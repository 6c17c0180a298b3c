// Debris through the real plugin: the performer as input, the pieces' state
// read back from the instance's own textures, and the Material entries by
// their option values.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisStage.h"
#include "pipeline/PipelineRig.h"
#include "tests/support/MaterialRows.h"
#include "tools/kyxhost/lib/Performer.h"

namespace kyxtest {

// Option values of Material.
namespace material {
constexpr float kNone = 0, kAuto = 1;
constexpr float Labelled(std::string_view label) { return MaterialValueOf(RowLabelled(label)); }
constexpr float kFragment = Labelled("Fragment"), kSolid = Labelled("Solid"), kLeafPaper = Labelled("Leaf Paper"),
                kWater = Labelled("Water"), kViscous = Labelled("Viscous"), kGasFire = Labelled("Gas Fire"),
                kLight = Labelled("Light"), kSparks = Labelled("Sparks"), kSandDust = Labelled("Sand Dust"),
                kDigital = Labelled("Digital");
static_assert(kFragment > 1 && kSolid > 1 && kLeafPaper > 1 && kWater > 1 && kViscous > 1 && kGasFire > 1 &&
                  kLight > 1 && kSparks > 1 && kSandDust > 1 && kDigital > 1,
              "a label the table does not have");
}  // namespace material

// One piece as the current state copies hold it.
struct Piece {
  float s[kyx::kDebrisPlanes][4];

  float x() const { return s[0][0]; }
  float y() const { return s[0][1]; }
  float vx() const { return s[0][2]; }
  float vy() const { return s[0][3]; }
  float life() const { return s[1][0]; }
  float gravity() const { return s[1][1]; }
  float size() const { return s[2][0]; }
  bool spawned() const { return s[2][2] == 1.0f; }
  float z() const { return s[3][0]; }
  float vz() const { return s[3][1]; }
};
using Pieces = std::array<Piece, kyx::kDebrisPieces>;

inline Pieces ReadPieces(const kyx::DebrisState& debris, int copy) {
  Pieces pieces{};
  for (int plane = 0; plane < kyx::kDebrisPlanes; ++plane) {
    const kyxhost::FloatImage row = ReadTexture(debris.debrisState[copy][plane]);
    for (int i = 0; i < kyx::kDebrisPieces; ++i)
      for (int c = 0; c < 4; ++c) pieces[i].s[plane][c] = row.Pixel(i, 0)[c];
  }
  return pieces;
}
inline Pieces CurrentPieces(const Rig& rig) { return ReadPieces(rig.Stages().debris.State(), rig.Stages().debris.State().debrisIndex); }

inline int CountAlive(const Pieces& pieces) {
  int alive = 0;
  for (const Piece& p : pieces) alive += p.life() > 0.0f;
  return alive;
}

// The dancing performer at `seconds`.
inline kyxhost::Image Dancer(int w, int h, double seconds) {
  kyxhost::Image image;
  kyxhost::RenderPerformer(image, w, h, seconds);
  return image;
}
inline kyxhost::Image StillPerformer(int w, int h) {
  kyxhost::Image image;
  kyxhost::RenderPerformerStill(image, w, h);
  return image;
}

// The DebrisFrame block as the stage's buffer holds it.
inline kyx::DebrisFrameBlock UploadedBlock(const kyx::DebrisState& debris) {
  kyx::DebrisFrameBlock block{};
  glBindBuffer(GL_UNIFORM_BUFFER, debris.frameBlock.GetGLID());
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  return block;
}

// A rig whose input is the performer, dancing in step with the host time.
class PerformerRig : public Rig {
 public:
  PerformerRig(int w, int h) : Rig(w, h, Dancer(w, h, 0.0)), width_(w), height_(h) {}

  // One frame 1/60 s after the previous one, showing the dance at that time.
  ffgl::FFResult DanceFrame() {
    Show(Dancer(width_, height_, time + 1.0 / 60.0));
    return Frame(1.0 / 60.0);
  }
  bool Dance(int frames) {
    bool ok = true;
    for (int i = 0; i < frames; ++i) ok = DanceFrame() == ffgl::kSuccess && ok;
    return ok;
  }

  // The DebrisFrame block as the last debris frame uploaded it.
  kyx::DebrisFrameBlock FrameBlock() const { return UploadedBlock(Stages().debris.State()); }
  // The simulation's own uniform (the block holds the rest).
  float SimulationUniform(const char* name) const {
    const GLuint program = Stages().debris.State().simulationProgram.GetGLID();
    const GLint location = glGetUniformLocation(program, name);
    EXPECT_GE(location, 0) << name;
    float value = NAN;
    glGetUniformfv(program, location, &value);
    return value;
  }

 private:
  int width_, height_;
};

// How many of the composite's per-shape programs are linked.
inline int ReadyCompositePrograms(const kyx::DebrisState& debris) {
  int ready = 0;
  for (const auto& program : debris.renderPrograms) ready += program.IsReady();
  return ready;
}

// Bit-exact equality of two states.
inline bool SameState(const Pieces& a, const Pieces& b) { return std::memcmp(a.data(), b.data(), sizeof(Pieces)) == 0; }

// Points an instance's debris stage at other program files, another atlas
// width or no reach list; kyx::DebrisSetup{} is the shipped set-up.
inline void ConfigureDebris(Rig& rig, const kyx::DebrisSetup& setup) { rig.instance.Effect().Stages().debris.Configure(setup); }

// A set-up whose `file` names a program that does not exist.
inline kyx::DebrisSetup WithMissingFile(const char* kyx::DebrisSetup::*file) {
  kyx::DebrisSetup setup;
  setup.*file = "no_such_debris_program.glsl";
  return setup;
}

// True when every channel of every piece is 0: the state as creation clears it.
inline bool AllZero(const Pieces& pieces) {
  for (const Piece& p : pieces)
    for (const auto& plane : p.s)
      for (float v : plane)
        if (v != 0.0f) return false;
  return true;
}

// The debris state an instance may change only in a debris frame.
struct DebrisSnapshot {
  Pieces current;
  Pieces other;
  int index;
  std::uint32_t frame;
  float time;

  static DebrisSnapshot Of(const Rig& rig) {
    const kyx::DebrisState& d = rig.Stages().debris.State();
    return {ReadPieces(d, d.debrisIndex), ReadPieces(d, d.debrisIndex ^ 1), d.debrisIndex, d.debrisFrame,
            d.debrisTime};
  }
};

}  // namespace kyxtest
