/*
 * Advances the 96 debris pieces by one frame on the CPU. SimulateStep calls SimulatePiece for each
 * index. SimulatePiece unpacks the four stored planes into a Piece, runs LiveUpdate if life is
 * above zero or SpawnAttempt otherwise, and packs the result back. Every random choice comes from
 * DebrisHash of the piece index and the frame seed, so a step depends only on the previous planes
 * and the inputs. The live update integrates drag and gravity, then collides the piece with the
 * mask field, the floor and the side walls. The spawn attempt searches hashed points on the mask's
 * edge for a place to launch from.
 */
#include "DebrisSimulationModel.h"

#include <algorithm>
#include <cmath>

namespace kyxmodel {

namespace {

struct V2 {
  float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
// Componentwise product, used to scale x by 1/aspect or aspect so steps are even in pixel space.
V2 operator*(V2 a, V2 b) { return {a.x * b.x, a.y * b.y}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Length(V2 a) { return std::sqrt(Dot(a, a)); }
// Result lies in [0, 1), also for negatives: Fract(-0.25) is 0.75.
float Fract(float v) { return v - std::floor(v); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float H(float a, float b) { return DebrisHash(a, b); }

// Central differences of the wide blur (b), step 0.004 texture units.
V2 WideBlurGradient(const SampledTexture& field, V2 p) {
  const float e = 0.004f;
  // The difference is not divided by 2e; callers use only its direction or compare its length with
  // small thresholds.
  return {field.Sample(p.x + e, p.y).z - field.Sample(p.x - e, p.y).z,
          field.Sample(p.x, p.y + e).z - field.Sample(p.x, p.y - e).z};
}

// The spawned field is reset to 0 on every read and set to 1 only by a successful spawn, so it
// flags pieces born this step.
struct Piece {
  V2 pos, vel;
  float life, grav, angle, spin;
  float size, phase, spawned, lifeS;
  float z, vz, tilt, tiltSpeed;
};

void LiveUpdate(Piece& p, float i, const SimulationInputs& in) {
  const SimulationMaterial& m = in.m;
  const float dt = in.dt;
  const float aspect = in.aspect;

  const float sizeMid = (m.mSizeMin + m.mSizeMax) / 2.0f;
  // Drag time scales with size relative to the mid size, clamped to 0.35..2.8, so a piece twice
  // the mid size keeps its speed twice as long.
  const float tau = m.mTau * std::clamp(p.size / std::max(sizeMid, 1e-4f), 0.35f, 2.8f);
  const float k = std::exp(-dt / tau);
  const V2 gv{0.0f, -p.grav * tau};
  const V2 u = p.vel;
  // Exact solution of velocity relaxing toward the terminal velocity gv: when dt equals tau, k is
  // about 0.37, so 63% of the gap closes.
  p.vel = gv + (u - gv) * k;
  // The random kick grows with sqrt(dt), like a random walk, so the jitter barely depends on frame
  // rate.
  p.vel = p.vel + V2{H(i, in.seed) - 0.5f, H(in.seed, i + 5.0f) - 0.5f} * m.mTurb * V2{1.0f / aspect, 1.0f} *
                      std::sqrt(dt) * 4.0f;
  // Position integrates the same exponential analytically, which is why u keeps the velocity from
  // before the kick.
  p.pos = p.pos + gv * dt + (u - gv) * tau * (1.0f - k);

  const float age = (1.0f - p.life) * m.mLife;
  // Collisions skip the first 0.08 of age and pieces whose depth is 0.28 or more away from the
  // picture plane.
  if (m.mCollide > 0.0f && age > 0.08f && std::fabs(p.z) < 0.28f) {
    const Vec4 fc = in.field->Sample(p.pos.x, p.pos.y);
    if (fc.x > 0.5f) {
      const V2 gn = WideBlurGradient(*in.field, p.pos);
      const V2 gP{gn.x / aspect, gn.y};
      const float len = Length(gP);
      if (len > 1e-6f) {
        // n points down the wide blur's slope, out of the body.
        const V2 n = gP * (-1.0f / len);
        const V2 vP{p.vel.x * aspect, p.vel.y};
        const Vec4 body = in.phys->Sample(p.pos.x, p.pos.y);
        const V2 bP{body.x * 1.6f * aspect, body.y * 1.6f};
        // Works in aspect-corrected space and relative to the body's velocity, which is scaled by
        // 1.6 as at spawn.
        V2 vr = vP - bP;
        const float vn = Dot(vr, n);
        // Responds only while approaching the surface; a piece already separating keeps its
        // velocity.
        if (vn < 0.0f) {
          const V2 vt = vr - n * vn;
          const float r = m.mRest * m.mCollide;
          const float fr = m.mFric * m.mCollide;
          vr = n * (-r * vn) + vt * (1.0f - fr);
          p.spin += (vt.x * n.y - vt.y * n.x) * 40.0f * fr;
          p.tiltSpeed += std::fabs(vn) * 6.0f * fr;
          const V2 v = bP + vr;
          p.vel = {v.x / aspect, v.y};
        }
        // Pushes the piece out by the narrow blur's depth past 0.5 plus a constant: g = 0.7 gives
        // 0.006 + 0.004 = 0.01, times mCollide.
        const float pen = std::max((fc.y - 0.5f) * 0.03f, 0.0f) + 0.004f;
        p.pos = p.pos + V2{n.x / aspect, n.y} * (pen * m.mCollide);
      }
    }
  }

  // Only pieces with gravity above 0.05 land; lighter, floating ones pass the floor.
  if (m.mFloor > 0.5f && m.mCollide > 0.0f && p.grav > 0.05f) {
    const float fy = 0.03f + p.size * 0.5f;
    if (p.pos.y < fy) {
      p.pos.y = fy;
      if (p.vel.y < 0.0f) {
        p.vel.y = -p.vel.y * m.mRest;
        // Bounces below 0.06 are stopped so pieces come to rest instead of jittering.
        if (p.vel.y < 0.06f) p.vel.y = 0.0f;
        p.vel.x *= 1.0f - m.mFric * 0.7f;
        p.spin *= 0.4f;
        p.tiltSpeed *= 0.3f;
      }
      p.vel.x *= std::exp(-dt * 6.0f * m.mFric);
      // Each grounded step pulls tilt 25% toward the nearest multiple of pi, laying the piece
      // flat.
      p.tilt = Mix(p.tilt, std::floor(p.tilt / 3.14159f + 0.5f) * 3.14159f, 0.25f);
    }
  }

  if (m.mCollide > 0.0f) {
    // Walls reflect only outward motion, so a piece already turning back is not flipped again.
    if (p.pos.x < 0.0f && p.vel.x < 0.0f) {
      p.pos.x = 0.0f;
      p.vel.x = -p.vel.x * m.mRest;
    }
    if (p.pos.x > 1.0f && p.vel.x > 0.0f) {
      p.pos.x = 1.0f;
      p.vel.x = -p.vel.x * m.mRest;
    }
  }

  p.vz *= k;
  p.z = std::clamp(p.z + p.vz * dt, -1.1f, 3.0f);

  p.angle += p.spin * dt;
  p.spin *= std::exp(-dt / 1.5f);
  p.tilt += p.tiltSpeed * dt;
  p.tiltSpeed *= std::exp(-dt / 2.0f);

  // With mLife 2, lifeS 1 and dt 1/60, life falls by 1/120 per step and lasts 120 steps.
  p.life -= dt / (m.mLife * p.lifeS);
  if (p.pos.x < -0.2f || p.pos.x > 1.2f || p.pos.y < -0.2f || p.pos.y > 1.35f) p.life = 0.0f;
}

void SpawnAttempt(Piece& p, float i, const SimulationInputs& in) {
  const SimulationMaterial& m = in.m;
  const float seed = in.seed;
  const float aspect = in.aspect;
  // The hash is fixed for the piece and frame, so the spawn chance is min(amount * 0.6 * mSpawn,
  // 0.95).
  if (!(H(i, seed) < std::min(in.amount * 0.6f * m.mSpawn, 0.95f))) return;

  // Up to 24 hashed candidates; the first that passes every test is used, otherwise the piece
  // stays dead this frame.
  for (int t = 0; t < 24; ++t) {
    const float ft = static_cast<float>(t);
    const V2 c{H(i * 1.37f + ft, seed * 1.1f), H(ft * 2.11f + i, seed * 1.7f + 3.0f)};
    const Vec4 body = in.phys->Sample(c.x, c.y);
    const V2 bv{body.x * 1.6f, body.y * 1.6f};
    const float spd = Length(V2{bv.x * aspect, bv.y});
    // edge is 1 where the wide blur is 0.5 and 0 at 0 or 1; the threshold 0.35 accepts blur values
    // from 0.175 to 0.825.
    const float edge = 1.0f - std::fabs(in.field->Sample(c.x, c.y).z - 0.5f) * 2.0f;
    const float mot = in.useMotion ? in.motion->Sample(c.x, c.y).x : 1.0f;
    if (edge < 0.35f || mot < 0.3f || in.fx->Sample(c.x, c.y).w < 0.6f) continue;

    const V2 gn = WideBlurGradient(*in.field, c);
    const float len = Length(gn);
    const V2 nout = len > 1e-5f ? gn * (-1.0f / len) : V2{0.0f, 0.0f};
    const bool drip = m.mDrip > 0.0f && nout.y < -0.55f && spd < 0.15f;
    if (spd < 0.15f && !drip) continue;
    // This hash does not depend on t, so a rejected drip rejects every drip candidate in this
    // step.
    if (drip && H(i + 3.0f, seed * 2.3f) > 0.25f) continue;

    const float hx = H(i, seed + 7.0f), hy = H(i + 9.0f, seed), hz = H(seed, i * 3.0f), hw = H(seed * 0.7f, i + 11.0f);
    const float strong = Smoothstep(0.15f, 1.2f, spd);

    p.pos = c;
    p.z = 0.0f;
    p.life = 1.0f;
    p.angle = 0.0f;
    p.tilt = 0.0f;
    if (drip) {
      p.vel = {0.0f, -0.05f};
      p.vz = 0.0f;
    } else {
      p.vel = bv * (m.mInherit * in.inertia) +
              nout * (m.mPop * (0.6f + 0.8f * hz) * (0.5f + strong)) * V2{1.0f / aspect, 1.0f} * in.inertia +
              V2{hx - 0.5f, hy - 0.5f} * V2{0.14f / aspect, 0.14f} * (0.5f + strong);
      p.vz = (hw - 0.5f) * 2.0f * (m.mPop * 1.8f + 0.15f) * (0.4f + strong) * in.inertia;
    }
    // A gravity setting in [0, 0.5) gives a small random 0.02..0.14; any other value is scaled by
    // 0.8..1.2.
    p.grav = (m.mG >= 0.0f && m.mG < 0.5f) ? 0.02f + 0.12f * hx : m.mG * (0.8f + 0.4f * hx);
    p.spin = (hy - 0.5f) * 2.0f * m.mSpin * (0.5f + strong);
    p.tiltSpeed = (hz - 0.5f) * 2.0f * (m.mSpin * 1.2f + 0.4f) * (0.4f + strong);

    const float sMid = (m.mSizeMin + m.mSizeMax) / 2.0f;
    const float target = m.mSizeBy >= 0.0f ? m.mSizeMax : m.mSizeMin;
    float size = Mix(sMid, target, strong * std::fabs(m.mSizeBy)) * (0.65f + 0.7f * hz);
    // The random factor spans about 0.39 to 2.59.
    size *= std::exp((hw - 0.5f) * 1.9f);
    p.size = std::clamp(size, m.mSizeMin * 0.4f, m.mSizeMax * 2.0f);

    if (!drip) {
      const float massK = std::clamp(p.size / std::max(sMid, 1e-4f), 0.4f, 2.5f);
      const V2 base = bv * (m.mInherit * in.inertia);
      // Only the non-inherited part is divided by sqrt(massK): at massK 2.5 it keeps 0.63, while
      // the inherited part is rescaled by 0.7..1.3.
      p.vel = (p.vel - base) * (1.0f / std::sqrt(massK)) + base * (0.7f + 0.6f * Fract(hy * 5.3f));
    }
    // Life scale falls in [0.6, 1.4).
    p.lifeS = 0.6f + 0.8f * Fract(hx * 7.31f + hw);
    p.phase = hx * 97.0f;
    p.spawned = 1.0f;
    return;
  }
}

}  // namespace

float DebrisHash(float a, float b) {
  float px = Fract(a * 123.34f);
  float py = Fract(b * 456.21f);
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  return Fract(px * py);
}

// The modulo keeps the seed below about 6164, so the hash's products stay small in float.
float DebrisSeed(unsigned frame) { return static_cast<float>(frame % 9973u) * 0.61803f + 1.0f; }

PiecePlanes SimulatePiece(const PiecePlanes& s, int index, const SimulationInputs& in) {
  Piece p;
  p.pos = {s.plane[0].x, s.plane[0].y};
  p.vel = {s.plane[0].z, s.plane[0].w};
  p.life = s.plane[1].x;
  p.grav = s.plane[1].y;
  p.angle = s.plane[1].z;
  p.spin = s.plane[1].w;
  p.size = s.plane[2].x;
  p.phase = s.plane[2].y;
  p.spawned = 0.0f;
  // Stored values of 0.1 or less, such as all-zero planes, count as a life scale of 1.
  p.lifeS = s.plane[2].w > 0.1f ? s.plane[2].w : 1.0f;
  p.z = s.plane[3].x;
  p.vz = s.plane[3].y;
  p.tilt = s.plane[3].z;
  p.tiltSpeed = s.plane[3].w;

  const float i = static_cast<float>(index);
  if (p.life > 0.0f)
    LiveUpdate(p, i, in);
  else
    SpawnAttempt(p, i, in);

  PiecePlanes out;
  out.plane[0] = {p.pos.x, p.pos.y, p.vel.x, p.vel.y};
  // Life is stored clamped at 0, so dead pieces read exactly 0 and try to spawn next step.
  out.plane[1] = {std::max(p.life, 0.0f), p.grav, p.angle, p.spin};
  out.plane[2] = {p.size, p.phase, p.spawned, p.lifeS};
  out.plane[3] = {p.z, p.vz, p.tilt, p.tiltSpeed};
  return out;
}

DebrisPlanes SimulateStep(const DebrisPlanes& current, const SimulationInputs& in) {
  DebrisPlanes next;
  // Each piece reads only the current array, so the order of the loop does not change the result.
  for (int i = 0; i < 96; ++i) next[i] = SimulatePiece(current[i], i, in);
  return next;
}

}  // namespace kyxmodel
