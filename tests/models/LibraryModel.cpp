/*
 * Computes on the CPU the shader library's hashes, noises and relief lighting. The hashes and
 * noises compute each stage in float, so fract() sees the same products. LibraryScene's readers
 * clamp coordinates to 0..1 and sample the input, mask and physics grids. ReliefAt turns the mask
 * field's channels into slopes that Vol3D and Make3DPM use as surface normals. Make3DPM lays a
 * RimTube3 edge tube over its relit body and a drop shadow under it, using the premultiplied Over
 * operator.
 */
#include "models/LibraryModel.h"

#include <cmath>

namespace model {
namespace {

float FractF(float x) { return x - std::floor(x); }

// ---- 3D simplex noise: the published 3D algorithm with a 0.6 kernel radius,
// scale 42, the ((34 x) + 1) x permutation and gradients from a 7 x 7 ring.
float Mod289(float x) { return x - std::floor(x * (1.0f / 289.0f)) * 289.0f; }
// Maps an integer in 0..288 to another through (34x + 1)x mod 289.
float Permute(float x) { return Mod289(((x * 34.0f) + 1.0f) * x); }
// First-order approximation of 1 / sqrt(r), accurate only near the gradient lengths it is given
// here.
float TaylorInvSqrt(float r) { return 1.79284291400159f - 0.85373472095314f * r; }
// 0 when x is below edge, otherwise 1, so equal arguments give 1.
float Step(float edge, float x) { return x < edge ? 0.0f : 1.0f; }

}  // namespace

float Hash11(float p) {
  p = FractF(p * 0.1031f);
  p = p * (p + 33.33f);
  p = p * (p + p);
  return FractF(p);
}

float Hash21(float x, float y) {
  // x fills both the first and the third component, so three lanes are mixed from two inputs.
  float q[3] = {FractF(x * 0.1031f), FractF(y * 0.1031f), FractF(x * 0.1031f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& v : q) v += d;
  return FractF((q[0] + q[1]) * q[2]);
}

void Hash22(float x, float y, float out[2]) {
  float q[3] = {FractF(x * 0.1031f), FractF(y * 0.1030f), FractF(x * 0.0973f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& v : q) v += d;
  out[0] = FractF((q[0] + q[1]) * q[2]);
  out[1] = FractF((q[0] + q[2]) * q[1]);
}

void Hash32(float x, float y, float out[3]) {
  float q[3] = {FractF(x * 0.1031f), FractF(y * 0.1030f), FractF(x * 0.0973f)};
  // Here the partner components run y, x, z.
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[0] + 33.33f) + q[2] * (q[2] + 33.33f);
  for (float& v : q) v += d;
  out[0] = FractF((q[0] + q[1]) * q[2]);
  out[1] = FractF((q[0] + q[2]) * q[1]);
  out[2] = FractF((q[1] + q[2]) * q[0]);
}

// Bilinear blend of the four lattice hashes with smoothstep weights; at integer points it returns
// that point's Hash21, and the result stays in [0, 1).
float ValueNoise(float x, float y) {
  const float ix = std::floor(x), iy = std::floor(y);
  const float fx = x - ix, fy = y - iy;
  const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
  const float a = Hash21(ix, iy), b = Hash21(ix + 1.0f, iy);
  const float c = Hash21(ix, iy + 1.0f), d = Hash21(ix + 1.0f, iy + 1.0f);
  const float lower = a + (b - a) * ux, upper = c + (d - c) * ux;
  return lower + (upper - lower) * uy;
}

float Snoise(float vx, float vy, float vz) {
  const float v[3] = {vx, vy, vz};
  // Skews by 1/3 to find the cube cell, then unskews by 1/6 to get the offset from its first
  // corner.
  const float skew = (vx + vy + vz) * (1.0f / 3.0f);
  float i[3], x0[3];
  for (int k = 0; k < 3; ++k) i[k] = std::floor(v[k] + skew);
  const float unskew = (i[0] + i[1] + i[2]) * (1.0f / 6.0f);
  for (int k = 0; k < 3; ++k) x0[k] = v[k] - i[k] + unskew;

  // Which simplex: ordering of the x0 components.
  const float g[3] = {Step(x0[1], x0[0]), Step(x0[2], x0[1]), Step(x0[0], x0[2])};
  const float l[3] = {1.0f - g[0], 1.0f - g[1], 1.0f - g[2]};
  // i1 marks the largest x0 component and i2 the two largest: x0 = (0.5, 0.3, 0.1) gives g = (1,
  // 1, 0), i1 = (1, 0, 0) and i2 = (1, 1, 0).
  const float i1[3] = {std::min(g[0], l[2]), std::min(g[1], l[0]), std::min(g[2], l[1])};
  const float i2[3] = {std::max(g[0], l[2]), std::max(g[1], l[0]), std::max(g[2], l[1])};

  float corner[4][3];
  for (int k = 0; k < 3; ++k) {
    corner[0][k] = x0[k];
    corner[1][k] = x0[k] - i1[k] + 1.0f / 6.0f;
    corner[2][k] = x0[k] - i2[k] + 1.0f / 3.0f;
    corner[3][k] = x0[k] - 0.5f;
  }
  // Lattice indices are wrapped into 0..288 before hashing, after the corner offsets were taken.
  for (int k = 0; k < 3; ++k) i[k] = Mod289(i[k]);
  const float offset[4][3] = {{0, 0, 0}, {i1[0], i1[1], i1[2]}, {i2[0], i2[1], i2[2]}, {1, 1, 1}};

  const float n = 0.142857142857f;
  const float ns[3] = {n * 2.0f, n * 0.5f - 1.0f, n * 1.0f};
  float sum = 0.0f;
  for (int c = 0; c < 4; ++c) {
    const float p = Permute(Permute(Permute(i[2] + offset[c][2]) + i[1] + offset[c][1]) + i[0] + offset[c][0]);
    // ns[2] squared is 1/49, so j is the hash modulo 49, split below into a 7 x 7 grid position
    // xq, yq.
    const float j = p - 49.0f * std::floor(p * ns[2] * ns[2]);
    const float xq = std::floor(j * ns[2]);
    const float yq = std::floor(j - 7.0f * xq);
    // Spreads the grid indices 0..6 over about -0.93 to 0.79.
    const float x = xq * ns[0] + ns[1];
    const float y = yq * ns[0] + ns[1];
    const float h = 1.0f - std::fabs(x) - std::fabs(y);
    const float sh = -Step(h, 0.0f);
    float grad[3] = {x + (std::floor(x) * 2.0f + 1.0f) * sh, y + (std::floor(y) * 2.0f + 1.0f) * sh, h};
    const float norm = TaylorInvSqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
    float d2 = 0.0f, dotGrad = 0.0f;
    for (int k = 0; k < 3; ++k) {
      grad[k] *= norm;
      d2 += corner[c][k] * corner[c][k];
      dotGrad += grad[k] * corner[c][k];
    }
    // Kernel (0.6 - d^2)^4, zero beyond radius sqrt(0.6), so only nearby corners contribute.
    float m = std::max(0.6f - d2, 0.0f);
    m = m * m;
    sum += m * m * dotGrad;
  }
  return 42.0f * sum;
}

// Five value-noise octaves, each rotated by 0.5 radians, scaled by 2.03 and shifted; the
// amplitudes sum to 0.96875, so dividing keeps the result in [0, 1).
float Fbm2(float x, float y) {
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  float sum = 0.0f, amplitude = 0.5f;
  for (int k = 0; k < 5; ++k) {
    sum += amplitude * ValueNoise(x, y);
    const float rx = c * x - s * y, ry = s * x + c * y;
    x = rx * 2.03f + 11.7f;
    y = ry * 2.03f + 11.7f;
    amplitude *= 0.5f;
  }
  return sum / 0.96875f;
}

// Four simplex octaves whose amplitudes sum to 0.9375; the normalised sum is centred on 0.5.
float Fbm3(float x, float y, float z) {
  float sum = 0.0f, amplitude = 0.5f;
  for (int k = 0; k < 4; ++k) {
    sum += amplitude * Snoise(x, y, z);
    x = x * 2.02f + 5.1f;
    y = y * 2.02f + 1.7f;
    z = z * 2.02f + 9.3f;
    amplitude *= 0.5f;
  }
  return 0.5f + 0.5f * sum / 0.9375f;
}

// ---- readers ---------------------------------------------------------------

namespace {
V2 Clamp01(V2 p) { return {Clamp(p.x, 0, 1), Clamp(p.y, 0, 1)}; }
V3 Straight(V4 c) { return c.a > 1e-4 ? c.rgb() / c.a : V3{}; }
V4 Scale(V4 c, double s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
V4 Add(V4 a, V4 b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
V2 SafeNormalize(V2 v) {
  const double l = Length(v);
  return l > 1e-20 ? v / l : V2{};
}
}  // namespace

// Clamps in picture units, then scales by maxUV because the input texture may hold more than the
// picture; the fields are sampled without that scale.
V4 LibraryScene::SrcPM(V2 p) const { return input->Sample(Clamp01(p) * maxUV); }
V3 LibraryScene::SrcRGB(V2 p) const { return Straight(SrcPM(p)); }
V4 LibraryScene::Field(V2 p) const { return mask->Sample(Clamp01(p)); }
V2 LibraryScene::BodyVel(V2 p) const {
  const V4 v = phys->Sample(Clamp01(p));
  return {v.r, v.g};
}
// The physics field's b and a channels carry the inertia displacement, and r and g carry the body
// velocity.
V2 LibraryScene::InertiaD(V2 p) const {
  const V4 v = phys->Sample(Clamp01(p));
  return {v.b, v.a};
}

// Rec. 601 luma weights.
double Luma(V3 c) { return 0.299 * c.x + 0.587 * c.y + 0.114 * c.z; }

// Any non-finite channel gives transparent black; colour is then capped at alpha, so the result is
// a valid premultiplied colour.
V4 SafePM(V4 c) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(c[i])) return {};
  V4 r{Clamp(c.r, 0, 1), Clamp(c.g, 0, 1), Clamp(c.b, 0, 1), Clamp(c.a, 0, 1)};
  r.r = std::min(r.r, r.a);
  r.g = std::min(r.g, r.a);
  r.b = std::min(r.b, r.a);
  return r;
}

// Premultiplied over: under shows through by 1 - top alpha.
V4 Over(V4 top, V4 under) { return Add(top, Scale(under, 1.0 - top.a)); }

// Central difference 1.5 texels to each side, divided by the distance, so it is a slope per
// texture unit, unlike ReliefAt's plain differences.
V2 FieldGrad(const LibraryScene& s, V2 p, int channel) {
  const V2 e = s.fieldTexel * 1.5;
  const double gx = s.Field(p + V2{e.x, 0})[channel] - s.Field(p - V2{e.x, 0})[channel];
  const double gy = s.Field(p + V2{0, e.y})[channel] - s.Field(p - V2{0, e.y})[channel];
  return {gx / (2 * e.x), gy / (2 * e.y)};
}

namespace {

// Body and luminance relief shared by both relighting functions: plain
// differences four field texels apart.
struct Relief {
  V4 F;
  V2 body, luma, silhouette;
};

Relief ReliefAt(const LibraryScene& s, V2 uv) {
  const V2 e = s.fieldTexel * 2.0;
  Relief r;
  r.F = s.Field(uv);
  const V4 x1 = s.Field(uv + V2{e.x, 0}), x0 = s.Field(uv - V2{e.x, 0});
  const V4 y1 = s.Field(uv + V2{0, e.y}), y0 = s.Field(uv - V2{0, e.y});
  // Height mixes the wide blur (0.65) with the narrow blur (0.35).
  auto height = [](V4 f) { return 0.65 * f.b + 0.35 * f.g; };
  r.body = {height(x1) - height(x0), height(y1) - height(y0)};
  // Luminance relief from the field's alpha counts only where the mask is at least 0.2.
  const double inside = r.F.r >= 0.2 ? 1.0 : 0.0;
  r.luma = V2{x1.a - x0.a, y1.a - y0.a} * inside;
  r.silhouette = {x1.r - x0.r, y1.r - y0.r};
  return r;
}

V3 Reflect(V3 i, V3 n) { return i - n * (2.0 * Dot(n, i)); }

}  // namespace

V3 Vol3D(const LibraryScene& s, V3 col, V2 uv, double amt) {
  if (amt <= 0.001) return col;
  const Relief rel = ReliefAt(s, uv);
  const V2 slope = rel.body * 7.0 + rel.silhouette * 1.2 + rel.luma * 1.8;
  const V3 N = Normalize({-slope.x, -slope.y, 1.0});
  const V3 Ld = Normalize({-0.45, 0.55, 0.7});
  const V3 H = Normalize(Ld + V3{0, 0, 1});
  // flatD and flatS are the diffuse and specular terms of a flat normal, so a flat region gets dif
  // 1, no specular and no rim, leaving only col times ao.
  const double flatD = 0.3 + Ld.z;
  const double flatS = Pow(H.z, 40);
  const double dif = (0.3 + Clamp(Dot(N, Ld), 0, 1)) / flatD;
  const double rim = Pow(1.0 - Clamp(N.z, 0, 1), 1.6);
  const double spc = std::max(Pow(Clamp(Dot(N, H), 0, 1), 40) - flatS, 0.0);
  const double ao = rel.F.b > 0.98 ? 1.0 : 0.55 + 0.45 * Smoothstep(0, 0.6, rel.F.b);
  const V3 lit = col * (dif * ao) + (col * 0.6 + 0.4) * (rim * 0.7) + Splat(spc * 0.55);
  // Blended by amt times a coverage ramp from the mask plus half the narrow blur.
  return Mix(col, lit, amt * Smoothstep(0.02, 0.25, rel.F.r + 0.5 * rel.F.g));
}

V4 Vol3DPM(const LibraryScene& s, V4 pm, V2 uv, double amt) {
  const V3 v = Vol3D(s, Straight(pm), uv, amt) * pm.a;
  return {v.x, v.y, v.z, pm.a};
}

V4 RimTube3(const LibraryScene& s, V2 uv, double width, V3 c0, V3 c1, V3 hi, double gloss, double inset,
            double lumpy, double lumpShift) {
  if (width <= 0.001) return {};
  // Half-width grows from 0.05 to 0.19 as width goes from 0 to 1; the tube is centred where the
  // wide blur equals cb.
  const double hw = 0.05 + 0.14 * width;
  const double cb = 0.5 + 0.2 * inset;
  // Aspect-corrected so the lumps come out round in pixels.
  const V2 pp = uv * V2{s.resolution.x / s.resolution.y, 1.0};
  const double nz =
      (Fbm2(float(7 * pp.x), float(7 * pp.y + 0.1 * s.time)) + lumpShift - 0.5) * lumpy * 1.2;
  const double b = s.Field(uv).b;
  // w is 1 at the tube's centre and 0 at hw from it: cb 0.57, hw 0.19 and b 0.47 give about 0.47
  // before the noise.
  const double w = 1.0 - std::abs(b - cb) / hw + nz;
  if (w <= 0) return {};
  const V2 e = s.fieldTexel * 1.5;
  const double wx = std::abs(s.Field(uv + V2{e.x, 0}).b - cb) - std::abs(s.Field(uv - V2{e.x, 0}).b - cb);
  const double wy = std::abs(s.Field(uv + V2{0, e.y}).b - cb) - std::abs(s.Field(uv - V2{0, e.y}).b - cb);
  const double prof = std::sqrt(Clamp(w, 0, 1));
  // The cross-slope is steepened as the profile thins, dividing by at least 0.2, so the tube
  // curves away at its sides.
  const V2 tilt = V2{wx, wy} / hw * 5.0 / std::max(prof, 0.2) + V2{nz, nz} * 0.6;
  const V3 N = Normalize({tilt.x, tilt.y, 1.0});
  const V3 Ld = Normalize({-0.4, 0.6, 0.7});
  const double df = std::max(Dot(N, Ld), 0.0);
  // Reflects the incoming light about N and compares it with the view axis; gloss moves the
  // exponent from 20 to 80.
  const double sp = Pow(std::max(Dot(Reflect(Ld * -1.0, N), V3{0, 0, 1}), 0.0), 20 + 60 * gloss);
  const double fr = (1 - N.z) * (1 - N.z);
  const V3 colour = Mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * (sp * (0.4 + gloss)) + c1 * (fr * 0.35);
  const double al = Smoothstep(0, 0.15, w);
  const V3 pm = colour * al;
  return {pm.x, pm.y, pm.z, al};
}

V4 Make3DPM(const LibraryScene& s, V4 fx, V2 uv, double relief, double edge, double shadow, double lumpShift) {
  const Relief rel = ReliefAt(s, uv);
  // relief 0 gives the flat normal (0, 0, 1).
  const V2 slope = (rel.body * 7.5 + rel.luma * 2.2) * relief;
  const V3 N = Normalize({-slope.x, -slope.y, 1.0});

  const V3 c = Straight(fx);
  const double cm = std::max(c.x, std::max(c.y, c.z));
  // Colour scaled so its brightest channel is 1, or white for near-black pixels.
  const V3 hueC = cm > 1e-3 ? c / cm : Splat(1.0);

  const V2 bv = s.BodyVel(uv) * 1.6;
  const V3 V{0, 0, 1};
  // The key light leans against the body's motion.
  const V3 Lk = Normalize({-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62});
  const V3 Lr = Normalize({0.75, 0.25, -0.35});
  const V3 Lf = Normalize({0.5, -0.3, 0.8});

  const double dk = std::max(Dot(N, Lk), 0.0);
  const double df = std::max(Dot(N, Lf), 0.0);
  // The rim light has negative z, so it comes from behind; its dot product is wrapped into 0..1 by
  // (d + 0.55) / 1.55.
  const double wrapR = Clamp((Dot(N, Lr) + 0.55) / 1.55, 0, 1);
  const double fres = Pow(1 - std::max(N.z, 0.0), 2.5);
  const V3 Hk = Normalize(Lk + V);
  const double coat = Pow(std::max(Dot(N, Hk), 0.0), 110);
  const double broad = Pow(std::max(Dot(N, Hk), 0.0), 14);
  const double ao = Mix(0.55, 1.0, Smoothstep(0.45, 0.92, rel.F.b));

  V3 lit = c * ((V3{1, 0.96, 0.9} * dk + V3{0.75, 0.85, 1.0} * (0.28 * df)) + 0.4) * ao +
           V3{1, 0.97, 0.92} * (0.95 * coat + 0.18 * broad) + Mix(V3{0.65, 0.8, 1.0}, hueC, 0.65) * (fres * wrapR * 0.9);
  // Exponential tone map keeps each channel below 1; the next line pushes saturation 18% away from
  // luma.
  lit = {1 - std::exp(-1.7 * lit.x), 1 - std::exp(-1.7 * lit.y), 1 - std::exp(-1.7 * lit.z)};
  lit = Mix(Splat(Luma(lit)), lit, 1.18);
  // Relief of about 0.91 or more gives the fully lit colour.
  const V3 body = Mix(c, lit, Clamp(1.1 * relief, 0, 1)) * fx.a;
  const V4 r{body.x, body.y, body.z, fx.a};

  const V2 g = FieldGrad(s, uv, 2);
  const V2 inw = Length(g) > 1e-3 ? SafeNormalize(g) * 0.015 : V2{};
  const V4 s4 = s.SrcPM(uv + inw);
  // Uses the pixel's own colour when alpha is above 0.25, otherwise the input 0.015 along the wide
  // blur's gradient, otherwise grey.
  const V3 tint = fx.a > 0.25 ? c : (s4.a > 1e-3 ? s4.rgb() / s4.a : Splat(0.6));
  const V4 rim = RimTube3(s, uv, edge, tint * 0.3, tint * 1.15 + 0.05, Splat(1.0), 0.9, 0.35, 0.55, lumpShift);
  const V4 res = Over(rim, r);

  // Two offset samples of the wide blur make a broad soft shadow and a tighter contact shadow.
  const double sh = 0.55 * Smoothstep(0.05, 0.55, s.Field(uv - V2{0.02, -0.032}).b) +
                    0.35 * Smoothstep(0.3, 0.6, s.Field(uv - V2{0.004, -0.006}).b);
  // The shadow is capped at 0.9 alpha and only fills what res leaves uncovered.
  return Over(res, {0, 0, 0, Clamp(sh * shadow, 0, 0.9) * (1 - res.a)});
}

}  // namespace model
