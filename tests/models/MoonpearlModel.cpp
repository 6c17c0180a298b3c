/*
 * Computes one output pixel of the Moonpearl effect on the CPU. MoonpearlPixel shifts the sampling
 * coordinate by GenericInertiaShift, which low-passes the physics field's displacement. It then
 * draws a refracting orb over the input scaled by outside, with fbm swirl, simplex caustics, a
 * Fresnel rim and a highlight. The result is relit by Vol3D, mixed with the untouched input and,
 * in motion mode, faded toward the unshifted input where the reveal field is low.
 */
#include "models/MoonpearlModel.h"

#include <cmath>

namespace model {
namespace {

V3 HsvToRgb(V3 c) {
  const double offsets[3] = {0.0, 2.0 / 3.0, 1.0 / 3.0};
  double k[3];
  // Standard HSV to RGB: each channel is a clamped triangle wave of hue, then mixed toward white
  // by saturation and scaled by value.
  for (int i = 0; i < 3; ++i) k[i] = Clamp(std::abs(Fract(c.x + offsets[i]) * 6.0 - 3.0) - 1.0, 0, 1);
  return Mix(Splat(1.0), V3{k[0], k[1], k[2]}, c.y) * c.z;
}

V3 HueRGB(double h, double sat) { return HsvToRgb({Fract(h), sat, 1.0}); }

// The displacement the generic inertia block reads: a nine-tap golden-angle
// disc of radius 0.04 picture heights, centre weighted twice.
V2 LowPassedDisplacement(const LibraryScene& s, V2 uv0) {
  // Scales x offsets by height over width so the disc is round in pixels.
  const double aspYX = s.resolution.y / s.resolution.x;
  V2 sum;
  for (int k = 0; k < 9; ++k) {
    const double a = 2.39996 * k;
    // Radii grow as sqrt(k/8), so tap 8 reaches 0.04; the weights are 2 for the centre plus 8
    // taps, hence the division by 10.
    const double r = k == 0 ? 0.0 : 0.04 * std::sqrt(k / 8.0);
    const double w = k == 0 ? 2.0 : 1.0;
    sum = sum + s.InertiaD(uv0 + V2{std::cos(a) * r * aspYX, std::sin(a) * r}) * w;
  }
  return sum / 10.0;
}

}  // namespace

V2 GenericInertiaShift(const LibraryScene& s, V2 uv0, double inertia) {
  if (inertia <= 0) return {};
  V2 Dm = LowPassedDisplacement(s, uv0);
  const double dl = Length(Dm);
  // Limits the shift's length to 0.02.
  if (dl > 0.02) Dm = Dm * (0.02 / dl);
  // The shift fades in between lengths 0.0015 and 0.005, so near-still regions are not shifted.
  return Dm * (Smoothstep(0.0015, 0.005, dl) * inertia);
}

V4 MoonpearlPixel(const MoonpearlScene& scene, int px, int py) {
  const LibraryScene& s = scene.library;
  const MoonpearlParameters& m = scene.params;
  const V2 iuv = V2{(px + 0.5) / s.resolution.x, (py + 0.5) / s.resolution.y} * s.maxUV;
  const V2 uv0{iuv.x / s.maxUV.x, iuv.y / s.maxUV.y};

  const V2 fxUV = iuv - GenericInertiaShift(s, uv0, m.inertia) * s.maxUV;

  // The effect, at its displaced picture coordinate.
  const V2 uv{fxUV.x / s.maxUV.x, fxUV.y / s.maxUV.y};
  const double aspect = s.Aspect();
  const V2 P{uv.x * aspect, uv.y};
  const V4 s4 = s.SrcPM(uv);
  const V3 straight = s4.a > 1e-4 ? s4.rgb() / s4.a : V3{};

  const V2 c{m.orbX * aspect, m.orbY};
  // d is the offset in orb radii; rr below 1 is inside.
  const V2 d = (P - c) / m.radius;
  const double rr = Length(d);
  V3 col = straight * m.outside;
  double al = s4.a * m.outside;
  if (rr < 1.0) {
    const double z = std::sqrt(std::max(1 - rr * rr, 0.0));
    const double t = s.time * m.speed;
    const V2 w = V2{Fbm3(float(d.x * 2), float(d.y * 2), float(t * 0.3)),
                    Fbm3(float(d.x * 2 + 5), float(d.y * 2 + 5), float(t * 0.3))} -
                 V2{0.5, 0.5};
    // Refraction pulls the sample toward the centre more strongly near the rim, where the sphere
    // height z is small.
    const V2 q = c + d * (m.radius * (1 - m.refraction * 0.55 * (1 - z))) + w * (m.liquid * 0.12 * m.radius);
    const V3 seen = s.SrcRGB({q.x / aspect, q.y});
    const V2 ca = d * 3.0 + w * 2.0;
    const double cau = Pow(1 - std::abs(double(Snoise(float(ca.x), float(ca.y), float(t * 0.5)))), 6.0);
    const V3 tint = HueRGB(m.hue, 0.7);
    const V3 ic = Mix(seen, tint * (0.25 + 1.3 * Luma(seen)), 0.7) + tint * (cau * 0.8 * m.liquid);
    const double fres = Pow(1 - z, 3.0) * m.rim;
    const double highlight = Pow(std::max(Dot(Normalize({d.x, d.y, z}), Normalize({-0.4, 0.5, 0.75})), 0.0), 60.0);
    const V3 oc = ic * (0.75 + 0.25 * z) + Mix(tint, Splat(1.0), 0.5) * fres + Splat(highlight);
    // Antialiases the edge over the last 1.5% of the radius.
    const double edgeA = 1 - Smoothstep(0.985, 1.0, rr);
    col = Mix(col, oc, edgeA);
    al = std::max(al, edgeA);
  }

  // Finish: blend with the untouched input by Mix, relit by Volume_3D.
  const V4 o = s.SrcPM(uv);
  const V3 orig = o.a > 1e-4 ? o.rgb() / o.a : V3{};
  const V3 relit = Clamp(Vol3D(s, Clamp(col, 0, 1), uv, m.volume3D), 0, 1);
  const V3 fc = Mix(orig, relit, m.mix);
  const double aa = Mix(o.a, Clamp(al, 0, 1), m.mix);
  V4 out = SafePM({fc.x * aa, fc.y * aa, fc.z * aa, aa});

  if (m.motionMode > 0.5 && m.motion > 0.001) {
    const double mv = Smoothstep(0.02, 0.5, scene.reveal->Sample(iuv).r);
    // motion 0 keeps the effect; motion 1 shows the effect only where the reveal field has risen
    // past 0.02.
    out = Mix(s.SrcPM(uv0), out, Mix(1.0, mv, m.motion));
  }
  return out;
}

}  // namespace model
