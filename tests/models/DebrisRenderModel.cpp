/*
 * Shades one pixel of a debris overlay on the CPU. ShadeDebrisPixel walks 96 pieces whose
 * position, motion, life, size, phase, depth, angle and tilt come from in.state; it builds each
 * piece's coverage and colour by m.mShape, lights it, and composites it with premultiplied Over.
 * Pieces with z below −0.05 go to a front layer and the rest to a back layer, while emissive parts
 * add into separate glow sums. The anonymous helpers provide GLSL-style math on small vector
 * types. The final order, bottom to top, is: floor shadow, back glow, back pieces, the sampled
 * input in.fx, front glow, front pieces.
 */
#include "DebrisRenderModel.h"

#include <algorithm>
#include <cmath>

namespace kyxmodel {

namespace {

struct V2 {
  float x, y;
};
struct V3 {
  float x, y, z;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Length(V2 a) { return std::sqrt(Dot(a, a)); }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// There is no V3 subtraction, so b − a is written as b + a × −1; t = 0 gives a and t = 1 gives b.
V3 Mix(V3 a, V3 b, float t) { return a + (b + a * -1.0f) * t; }
V3 Rgb(const Vec4& c) { return {c.x, c.y, c.z}; }
// Fractional part taken towards minus infinity, so the result is in [0, 1): Fract(−0.25) = 0.75.
float Fract(float v) { return v - std::floor(v); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
// Hermite ease from e0 to e1, clamped to 0 below e0 and 1 above e1; for example, Smoothstep(0,
// 0.5, 0.25) = 0.5.
float Smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
// Floor-based modulo whose result takes the sign of b, so Mod(−1, 12) = 11 rather than −1.
float Mod(float a, float b) { return a - b * std::floor(a / b); }
Vec4 Scale(const Vec4& c, float s) { return {c.x * s, c.y * s, c.z * s, c.w * s}; }
Vec4 Add(const Vec4& a, const Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
// Premultiplied-alpha over: below keeps 1 − top.w of itself, so a top with alpha 0.25 leaves 75%
// of below showing.
Vec4 Over(const Vec4& top, const Vec4& below) { return Add(top, Scale(below, 1.0f - top.w)); }

// Undoes premultiplication; when alpha is at or below 0.001 it returns the fallback d instead of
// dividing by a near-zero value.
V3 Unpm(const Vec4& c, V3 d) { return c.w > 0.001f ? V3{c.x / c.w, c.y / c.w, c.z / c.w} : d; }
// atan2 that returns 0 at the origin, where the angle is undefined.
float Satan(float y, float x) { return std::fabs(x) + std::fabs(y) < 1e-20f ? 0.0f : std::atan2(y, x); }
// Mirrors i about the plane with normal n; the formula assumes n has unit length.
V3 Reflect(V3 i, V3 n) { return i + n * (-2.0f * Dot(n, i)); }
V3 Normalize(V3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

const V3 kLight{-0.4472f, 0.6202f, 0.6202f};
const V3 kView{0.0f, 0.0f, 1.0f};

}  // namespace

Vec4 ShadeDebrisPixel(float u, float v, const RenderInputs& in) {
  const RenderMaterial& m = in.m;
  const float aspect = in.aspect;
  // The atlas is addressed in tile units on a 12 × 8 grid, so dividing by 12 and 8 maps a position
  // to 0..1.
  auto fxAt = [&](float x, float y) { return in.fx->Sample(x, y); };
  auto atlasAt = [&](V2 p) { return in.atlas->Sample(p.x / 12.0f, p.y / 8.0f); };

  const Vec4 f = fxAt(u, v);
  // Pixel and screen centre in a space where x runs from 0 to aspect, so a distance means the same
  // length in both axes.
  const V2 P{u * aspect, v};
  const V2 C{aspect / 2.0f, 0.5f};
  Vec4 front{}, back{};
  V3 glowF{0, 0, 0}, glowB{0, 0, 0};
  float floorShadow = 0.0f;
  const bool shiny = m.mShape == 1 || m.mShape == 3 || m.mShape == 8;

  // Each piece's planes are read as follows: plane[0] holds position in xy and motion in zw,
  // plane[1] holds life in .x and angle in .z, plane[2] holds size in .x and phase in .y, and
  // plane[3] holds depth z in .x and tilt in .z.
  for (int index = 0; index < 96; ++index) {
    const PiecePlanes& s = (*in.state)[index];
    const float i = static_cast<float>(index);
    const float x = s.plane[0].x, y = s.plane[0].y;
    const float life = s.plane[1].x;
    const float z = s.plane[3].x;

    // Depth projection: z = 0 gives 1, z = −1 gives 2 (larger), and z = 2 gives 0.5. The
    // denominator is floored at 0.35, which caps the factor at about 5.7 as z reaches or passes
    // −2.
    const float persp = 2.0f / std::max(2.0f + z, 0.35f);
    const V2 cp = C + (V2{x * aspect, y} - C) * persp;
    const V2 vP = V2{s.plane[0].z * aspect, s.plane[0].w} * persp;
    const float spd = Length(vP);
    const float sz0 = s.plane[2].x * persp;

    // A reach radius large enough for everything that can enlarge the piece (stretch, expand,
    // flutter offset, motion blur). It is used only to skip pieces far from the pixel.
    const float ext = sz0 * (1.0f + m.mStretch * spd * 8.0f) * (1.0f + m.mExpand) * 1.7f + m.mFlutA * 0.2f +
                      spd * in.lastDt * 1.5f;
    const V2 dp0 = P - cp;

    // The floor shadow is gathered before the reach test, so low pieces (height under 0.2) still
    // darken floor pixels (v < 0.08) even when too far away to draw. The vertical distance is
    // squeezed by 5, the shadow fades with height, the strongest piece wins at up to 0.5, and
    // pieces with life under 0.001 cast none.
    const float hgt = y - 0.03f;
    if (hgt < 0.2f && v < 0.08f) {
      const V2 sp{P.x - cp.x, (P.y - 0.03f) * 5.0f};
      floorShadow = std::max(floorShadow, std::exp(-Dot(sp, sp) / std::max(sz0 * sz0 * 2.0f, 1e-6f)) *
                                              std::exp(-std::max(hgt, 0.0f) * 12.0f) *
                                              (life >= 0.001f ? 1.0f : 0.0f) * 0.5f);
    }
    if (Dot(dp0, dp0) > ext * ext || life <= 0.0f) continue;

    // age grows from 0 as life falls from 1. endB rises from 0 to 1 as life falls from 0.5 to 0.
    const float age = (1.0f - life) * m.mLife;
    const float ph = s.plane[2].y;
    const float endB = 1.0f - Smoothstep(0.0f, 0.5f, life);
    // At life 0 the size reaches sz0 × (1 + mExpand) × 1.35.
    const float sz = sz0 * (1.0f + m.mExpand * (1.0f - life)) * (1.0f + 0.35f * endB);

    // Flutter shifts the piece sideways by up to mFlutA / mFlutW, with the divisor held at 0.001
    // or more.
    V2 dp = dp0 - V2{m.mFlutA / std::max(m.mFlutW, 0.001f) * std::sin(m.mFlutW * age + ph), 0.0f} * persp;

    // Motion blur measured in piece sizes. The part of dp along the motion is multiplied by 1/(1 +
    // blurLen), so blurLen 1 draws the shape twice as long. Shapes 3 and 6 skip this and stretch
    // themselves.
    const float blurLen = spd * in.lastDt * 0.5f / std::max(sz, 1e-4f);
    if (spd > 1e-4f && m.mShape != 3 && m.mShape != 6) {
      const V2 e = vP * (1.0f / spd);
      dp = dp - e * (Dot(dp, e) * (1.0f - 1.0f / (1.0f + blurLen)));
    }
    // Quantising snaps the centre to a grid of cell size max(sz, 0.004) and recomputes dp from P,
    // which drops the flutter and blur changes.
    if (m.mQuant > 0.5f) {
      const float q = std::max(sz, 0.004f);
      dp = P - V2{(std::floor(cp.x / q) + 0.5f) * q, (std::floor(cp.y / q) + 0.5f) * q};
    }

    float angle = s.plane[1].z;
    float tilt = s.plane[3].z;
    if (m.mFlutW > 0.0f) {
      angle += 0.7f * std::sin(m.mFlutW * age + ph * 1.3f);
      tilt += 0.9f * std::sin(m.mFlutW * 0.7f * age + ph);
    }
    const float ct = std::cos(tilt);
    // Tilt foreshortens the shape: lf.x = l.x / max(|cos tilt|, floor), so at a tilt of 60° (cos
    // 0.5) the shape is half as wide. The floor is 0.38 for shape 2 and 0.2 otherwise.
    const float fore = std::max(std::fabs(ct), m.mShape == 2 ? 0.38f : 0.2f);
    const float ca = std::cos(angle), sa = std::sin(angle);
    // l is the pixel's offset rotated into the piece's frame and measured in sizes, so |l| = 1
    // lies one size from the centre.
    const V2 l = V2{ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y} * (1.0f / sz);
    const V2 lf{l.x / fore, l.y};

    V3 n = Normalize(V3{ca * std::sin(tilt), sa * std::sin(tilt), ct});
    // The absolute dot product lights either face; a piece showing its back (cos tilt < 0) takes
    // only 0.62 of the light.
    float dif = std::fabs(Dot(n, kLight));
    float backside = ct < 0.0f ? 0.62f : 1.0f;

    // Environment colour: four fx samples 0.05 away around the pixel (x divided by aspect so the
    // distance matches), averaged, unpremultiplied, then weighted by mean alpha + 0.15, capped at
    // 1.
    const Vec4 envS = Add(Add(fxAt(u + 0.05f / aspect, v), fxAt(u - 0.05f / aspect, v)),
                          Add(fxAt(u, v + 0.05f), fxAt(u, v - 0.05f)));
    const V3 env = Unpm(Scale(envS, 0.25f), V3{0, 0, 0}) * std::min(envS.w * 0.25f + 0.15f, 1.0f);

    // The piece index picks its own atlas tile; for example, index 30 is column 6, row 2. tuv maps
    // lf from [−1, 1] to [0, 1], clamped to [0.02, 0.98] so it stays inside that tile.
    const V2 tile{Mod(i, 12.0f), std::floor(i / 12.0f)};
    const V2 tuv{std::clamp(lf.x * 0.5f + 0.5f, 0.02f, 0.98f), std::clamp(lf.y * 0.5f + 0.5f, 0.02f, 0.98f)};
    const V2 centre = tile + V2{0.5f, 0.5f};
    float cov = 0.0f, emissive = 0.0f, thick = 0.0f;
    Vec4 c{};

    switch (m.mShape) {
      // Round outline whose edge radius varies with angle as 0.72 plus two phase-linked sine
      // terms. thick marks an inner rim that widens as the piece tilts.
      case 0: {
        const float th = Satan(lf.y, lf.x);
        const float rr = 0.72f + 0.14f * std::sin(3.0f * th + ph) + 0.08f * std::sin(5.0f * th + 1.7f * ph);
        const float r = Length(lf);
        cov = 1.0f - Smoothstep(rr - 0.06f, rr, r);
        thick = Smoothstep(rr - 0.12f - (1.0f - fore) * 0.25f, rr - 0.04f, r) * 0.35f;
        c = atlasAt(tile + tuv);
        break;
      }
      // Polygon with nn = 3, 4 or 5 sides chosen from the phase. rp is the polygon's polar radius:
      // 1 at corners and cos(π/nn) mid-edge, for example 0.707 for a square. The rim is then
      // lightened by 0.3 × thick.
      case 1: {
        const float nn = 3.0f + std::floor(Fract(ph * 0.37f) * 3.0f);
        const float th = Satan(lf.y, lf.x) + ph;
        const float rp = std::cos(3.14159f / nn) / std::cos(Mod(th, 6.28318f / nn) - 3.14159f / nn);
        const float r = Length(lf);
        cov = 1.0f - Smoothstep(0.82f * rp - 0.03f, 0.82f * rp, r);
        thick = Smoothstep(0.82f * rp - 0.1f - (1.0f - fore) * 0.35f, 0.82f * rp - 0.02f, r);
        c = atlasAt(tile + tuv);
        c.x += 0.3f * thick * c.w;
        c.y += 0.3f * thick * c.w;
        c.z += 0.3f * thick * c.w;
        break;
      }
      // Width narrows from 0.42 at lf.y = 0 to 0 at |lf.y| = 1, with nothing drawn beyond that.
      // Colour is shaded 0.85 to 1.15 across x, and a thin centre line is brightened.
      case 2: {
        const float w = 0.42f * std::pow(std::max(1.0f - lf.y * lf.y, 0.0f), 0.7f);
        cov = (1.0f - Smoothstep(w - 0.05f, w, std::fabs(lf.x))) * (std::fabs(lf.y) <= 1.0f ? 1.0f : 0.0f);
        thick = Smoothstep(w - 0.1f, w - 0.02f, std::fabs(lf.x)) * 0.25f;
        c = atlasAt(tile + tuv);
        const float shade = 0.85f + 0.3f * Smoothstep(-0.4f, 0.4f, lf.x);
        const float rib = std::exp(-lf.x * lf.x * 90.0f) * c.w;
        c = {c.x * shade + 0.12f * rib, c.y * shade + 0.14f * rib, c.z * shade + 0.05f * rib, c.w};
        break;
      }
      // Works in a frame aligned with the motion, using (0, −1) when still, and squeezes along it
      // for stretch and blur. The disc is treated as a hemisphere: fr rises towards the rim,
      // blending body colour into env, and a sharp highlight is added. This shape replaces n, dif
      // and backside, and the later lighting block skips it.
      case 3: {
        const V2 e = spd > 1e-4f ? vP * (1.0f / spd) : V2{0.0f, -1.0f};
        V2 q = V2{Dot(dp, e), e.x * dp.y - e.y * dp.x} * (1.0f / sz);
        q.x /= 1.0f + m.mStretch * spd * 8.0f + blurLen;
        cov = 1.0f - Smoothstep(0.85f, 1.0f, Length(q));
        const V3 body = Unpm(atlasAt(centre), V3{0.6f, 0.6f, 0.6f});
        const V3 nd{q.x * 0.9f, q.y * 0.9f, std::sqrt(std::max(1.0f - Dot(q, q) * 0.81f, 0.0f))};
        const float fr = std::pow(1.0f - nd.z, 3.0f);
        V3 col = Mix(body * 1.05f + V3{0.08f, 0.08f, 0.08f}, env + body * 0.6f + V3{0.25f, 0.25f, 0.25f}, fr);
        col = col + V3{1.6f, 1.6f, 1.6f} * std::pow(std::max(Dot(Reflect(kLight * -1.0f, nd), kView), 0.0f), 50.0f);
        c = {col.x, col.y, col.z, 0.85f + 0.15f * fr};
        n = nd;
        dif = 1.0f;
        backside = 1.0f;
        break;
      }
      // Three soft blobs, two of them circling the centre as age grows; summed coverage is at most
      // (1 + 0.7 + 0.6) × 0.32. mAdditive sets how much of the piece glows.
      case 4: {
        const float rot = age * (0.6f + 0.4f * Fract(ph));
        const V2 o1 = V2{std::cos(ph + rot), std::sin(ph + rot)} * 0.45f;
        const V2 o2 = V2{std::cos(1.7f * ph - rot), std::sin(1.7f * ph - rot)} * 0.4f;
        const float r = Length(l);
        cov = (std::exp(-r * r * 2.2f) + 0.7f * std::exp(-Dot(l - o1, l - o1) * 3.0f) +
               0.6f * std::exp(-Dot(l - o2, l - o2) * 3.5f)) *
              0.32f;
        const V2 at{std::clamp(l.x * 0.15f + 0.5f, 0.02f, 0.98f), std::clamp(l.y * 0.15f + 0.5f, 0.02f, 0.98f)};
        const V3 col = Unpm(atlasAt(tile + at), V3{0.5f, 0.5f, 0.5f});
        c = {col.x, col.y, col.z, 1.0f};
        emissive = m.mAdditive;
        break;
      }
      // A central dot with two crossed arms, flickering at 14 to 24 rad per unit of ptime
      // depending on the phase; mTwinkle sets how much flicker applies. The piece is fully
      // emissive.
      case 5: {
        const float r = Length(l);
        const float tw = 0.55f + 0.45f * std::sin(in.ptime * (14.0f + 10.0f * Fract(ph)) + ph * 5.0f);
        cov = (std::exp(-r * r * 14.0f) + (std::exp(-std::fabs(l.x) * 22.0f) * std::exp(-l.y * l.y * 1.5f) +
                                            std::exp(-std::fabs(l.y) * 22.0f) * std::exp(-l.x * l.x * 1.5f)) *
                                               0.5f) *
              Mix(1.0f, tw, m.mTwinkle);
        const V3 col = Mix(Unpm(atlasAt(centre), V3{1, 1, 1}), V3{1, 1, 1}, 0.35f) * 1.6f;
        c = {col.x, col.y, col.z, 1.0f};
        emissive = 1.0f;
        break;
      }
      // A streak along the motion, using (0, 1) when still: Gaussian across, fading in over the
      // tail from −1 to −0.2 of len, and cut off ahead by 0.3 of len. Its colour cools towards
      // orange with age.
      case 6: {
        const V2 e = spd > 1e-4f ? vP * (1.0f / spd) : V2{0.0f, 1.0f};
        const V2 q = V2{Dot(dp, e), e.x * dp.y - e.y * dp.x} * (1.0f / sz);
        const float len = 1.0f + m.mStretch * spd * 14.0f + blurLen;
        const float along = std::clamp(q.x / len, -1.0f, 0.3f);
        cov = std::exp(-q.y * q.y * 6.0f) * Smoothstep(-1.0f, -0.2f, along) * (1.0f - Smoothstep(0.0f, 0.3f, q.x / len));
        cov *= Mix(1.0f, 0.7f + 0.3f * std::sin(in.ptime * 30.0f + ph * 7.0f), m.mTwinkle);
        const float cool = Smoothstep(0.0f, 1.0f, age / std::max(m.mLife, 0.001f));
        const V3 hot = Mix(Unpm(atlasAt(centre), V3{1.0f, 0.7f, 0.3f}), V3{1.0f, 0.95f, 0.8f}, 0.4f) * 1.8f;
        const V3 col = Mix(hot, V3{1.0f, 0.35f, 0.08f}, cool * 0.6f);
        c = {col.x, col.y, col.z, 1.0f};
        emissive = 1.0f;
        break;
      }
      // A plain disc whose shade varies per piece through DebrisHash of the index.
      case 7: {
        cov = 1.0f - Smoothstep(0.7f, 1.0f, Length(l));
        const V3 col = Unpm(atlasAt(centre), V3{0.7f, 0.7f, 0.7f}) * (0.8f + 0.4f * DebrisHash(i, 3.0f));
        c = {col.x, col.y, col.z, 1.0f};
        break;
      }
      // A square of half-width 0.7 sizes with a rim from 0.55. The continue drops the piece for a
      // whole 1/15 s tick whenever the hash of index and tick is under 0.18.
      default: {
        if (DebrisHash(i, std::floor(in.ptime * 15.0f)) < 0.18f) continue;
        const V2 lq = dp * (1.0f / sz);
        const float box = std::max(std::fabs(lq.x), std::fabs(lq.y));
        cov = box <= 0.7f ? 1.0f : 0.0f;
        thick = box >= 0.55f ? 0.4f : 0.0f;
        c = atlasAt(tile + V2{std::clamp(lq.x * 0.5f + 0.5f, 0.02f, 0.98f), std::clamp(lq.y * 0.5f + 0.5f, 0.02f, 0.98f)});
        break;
      }
    }

    // Lighting for non-emissive shapes other than 3: ambient 0.34 plus 0.8 × dif, environment
    // light, and light bounced from the fx row at v = 0.04 that fades with height. The rim darkens
    // by up to 45%, and channels are capped at 1 before being re-premultiplied. Since shape 3
    // skips this block, shiny adds a highlight here only for shapes 1 and 8.
    if (m.mShape != 3 && emissive < 0.5f) {
      const V3 alb = Unpm(c, V3{0.5f, 0.5f, 0.5f});
      const float nearFloor = std::exp(-std::max(y - 0.03f, 0.0f) * 10.0f);
      const V3 floorBounce = Unpm(fxAt(u, 0.04f), env) * 0.25f * nearFloor;
      V3 col = alb * ((0.34f + 0.8f * dif) * backside) + env * alb * 0.45f + floorBounce * alb;
      col = Mix(col, col * 0.55f, thick);
      if (shiny) {
        const float highlight = std::pow(std::max(Dot(Reflect(kLight * -1.0f, n), kView), 0.0f), 40.0f);
        col = col + V3{0.8f, 0.8f, 0.8f} * highlight;
      }
      c = {std::min(col.x, 1.0f) * c.w, std::min(col.y, 1.0f) * c.w, std::min(col.z, 1.0f) * c.w, c.w};
    }

    // Per-piece brightness between 0.72 and 1.28, derived from the phase.
    const float variety = 0.72f + 0.56f * Fract(ph * 3.17f);
    c = {c.x * variety, c.y * variety, c.z * variety, c.w};

    // Shape 4 spreads its coverage over its grown area by dividing by grow². Shape 5 gets an extra
    // halo of 0.18 / (1 + 10|l|²).
    if (m.mShape == 4) {
      const float grow = 1.0f + m.mExpand * (1.0f - life);
      cov /= grow * grow;
    } else if (m.mShape == 5) {
      cov += 0.18f / (1.0f + Dot(l, l) * 10.0f);
    }

    const float blob = std::exp(-Dot(lf, lf) * 1.6f) * 0.85f;
    // Near the end of life the shape turns into a soft blob and fades. At life 0, endB = 1 and cov
    // becomes (min(cov, blob) + 0.35 × blob) × 0.15.
    cov = Mix(cov, std::min(cov, blob) + blob * 0.35f, endB) * (1.0f - 0.85f * endB);

    // Depth lowers coverage by up to 21% (0.6 × 0.35), and pieces behind the plane (z > 0) also
    // darken by up to 45%.
    const float dof = std::clamp(std::fabs(z) * 0.35f, 0.0f, 0.6f);
    cov *= 1.0f - dof * 0.35f;
    if (z > 0.0f) {
      const float haze = 1.0f - std::clamp(z * 0.18f, 0.0f, 0.45f);
      c = {c.x * haze, c.y * haze, c.z * haze, c.w};
    }
    // Coverage falls to 0 as life drops below 0.3, and long blur dims it further; pieces with
    // near-zero coverage are skipped.
    cov *= Smoothstep(0.0f, 0.3f, life);
    cov /= 1.0f + blurLen * 0.3f;
    if (cov <= 0.001f) continue;

    const bool inFront = z < -0.05f;
    // The emissive share goes into the glow sum of its layer and is removed from c, so it is not
    // counted twice.
    if (emissive > 0.0f) {
      const V3 glow = Rgb(c) * (cov * emissive);
      if (inFront)
        glowF = glowF + glow;
      else
        glowB = glowB + glow;
      c = Scale(c, 1.0f - emissive);
    }
    c = Scale(c, cov);
    // Each piece is placed over the ones before it, so within a layer a higher index draws on top.
    if (inFront)
      front = Over(c, front);
    else
      back = Over(c, back);
  }

  // Turns a glow sum into a layer whose alpha is its brightest channel, clamped to [0, 1].
  auto glowLayer = [](V3 g) {
    return Vec4{g.x, g.y, g.z, std::clamp(std::max(g.x, std::max(g.y, g.z)), 0.0f, 1.0f)};
  };
  // The back layer sits over its glow. The shadow adds only alpha (black) where that layer is
  // still clear; the input f then covers them, and the front layer with its glow goes on top.
  Vec4 behind = Over(back, glowLayer(glowB));
  behind = Add(behind, Vec4{0, 0, 0, floorShadow * (1.0f - behind.w)});
  const Vec4 res = Over(f, behind);
  const Vec4 infront = Over(front, glowLayer(glowF));
  Vec4 o = Over(infront, res);
  // Clamping alpha to [0, 1] and each colour to [0, alpha] keeps the result a valid premultiplied
  // colour.
  o.w = std::clamp(o.w, 0.0f, 1.0f);
  return {std::clamp(o.x, 0.0f, o.w), std::clamp(o.y, 0.0f, o.w), std::clamp(o.z, 0.0f, o.w), o.w};
}

}  // namespace kyxmodel
