// Debris through the real plugin: the performer as input, the pieces' state
// read back from the instance's own textures, and the Material entries by
// their option values.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "debris/DebrisStage.h"
#include "pipeline/PipelineRig.h"
#include "tools/kyxhost/lib/Performer.h"

namespace kyxtest {

// Option values of Material.
namespace material {
constexpr float kNone = 0, kAuto = 1, kFragment = 2, kSolid = 3, kLeafPaper = 4, kWater = 5, kViscous = 6,
                kGasFire = 7, kLight = 8, kSparks = 9, kSandDust = 10, kDigital = 11;
}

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

  // The debris program's float uniform as the last frame left it.
  float SimulationUniform(const char* name) const { return UniformOf(Stages().debris.State().simulationProgram, name); }
  // The same of the composite program of a piece shape, which has only the
  // uniforms its shape uses.
  float RenderUniform(int shape, const char* name) const { return UniformOf(Stages().debris.State().renderPrograms[shape], name); }
  bool RenderUses(int shape, const char* name) const {
    return glGetUniformLocation(Stages().debris.State().renderPrograms[shape].GetGLID(), name) >= 0;
  }
  int RenderIntUniform(int shape, const char* name) const {
    const GLuint program = Stages().debris.State().renderPrograms[shape].GetGLID();
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
  }

 private:
  static float UniformOf(const ffglex::FFGLShader& shader, const char* name) {
    const GLuint program = shader.GetGLID();
    const GLint location = glGetUniformLocation(program, name);
    EXPECT_GE(location, 0) << name;
    float value = NAN;
    glGetUniformfv(program, location, &value);
    return value;
  }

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
