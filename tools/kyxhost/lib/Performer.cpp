#include "tools/kyxhost/lib/Performer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kyxhost {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
  float x = 0.0f, y = 0.0f;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Sine and cosine from plain double arithmetic: the C libraries of Linux and
// Windows round their own sinf differently in the last bit now and then, and
// the built-in performer must be the same picture on every platform so that
// the frames of two builds can be compared byte for byte.
double PortableSine(double x) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kPiD = 3.141592653589793;
  constexpr double kHalfPi = 1.5707963267948966;
  x -= kTwoPi * std::round(x / kTwoPi);  // -pi..pi
  if (x > kHalfPi) x = kPiD - x;
  if (x < -kHalfPi) x = -kPiD - x;
  const double x2 = x * x;
  double term = x, sum = x;
  for (int n = 1; n <= 11; ++n) {  // Taylor series: error below 1e-18 on -pi/2..pi/2
    term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
float Sin(float x) { return static_cast<float>(PortableSine(x)); }
float Cos(float x) { return static_cast<float>(PortableSine(static_cast<double>(x) + 1.5707963267948966)); }

// A direction `angle` radians away from straight down, turned towards `side`
// (-1 the figure's left half of the picture, +1 the right).
Vec2 LimbDirection(float angle, float side) { return {side * Sin(angle), -Cos(angle)}; }

enum class Look { kSkin, kShirt, kTrousers, kShoes, kHair, kEyes };

struct Capsule {
  Vec2 a, b;
  float radius;
  Look look;
};

struct Arm {
  float upper, lower;  // angles from straight down, outwards
};

struct Pose {
  Vec2 hip;        // pelvis centre
  Vec2 chest;      // top of the torso
  Vec2 head;       // head centre
  float headTilt;  // sideways offset of the face features
  Arm left, right;
  Vec2 footLeft, footRight;
};

Pose DancePose(double seconds) {
  float phase = static_cast<float>(2.0 * kPi * std::fmod(seconds / kPerformerLoopSeconds, 1.0));
  float sway = 0.035f * Sin(phase);
  float dip = 0.5f + 0.5f * Cos(2.0f * phase);  // knees bend twice per loop
  float lean = 0.035f * Sin(phase + 0.5f);
  Pose p;
  p.hip = {sway, 0.455f - 0.03f * dip};
  p.chest = p.hip + Vec2{lean, 0.23f};
  p.head = p.chest + Vec2{lean * 0.4f + 0.012f * Sin(2.0f * phase), 0.135f};
  p.headTilt = 0.01f * Sin(2.0f * phase);
  // Left arm waves overhead, right arm swings low.
  p.left = {2.35f + 0.3f * Sin(2.0f * phase), 2.8f + 0.55f * Sin(3.0f * phase)};
  p.right = {0.45f + 0.4f * Sin(phase), 1.05f + 0.35f * Sin(phase + 1.0f)};
  p.footLeft = {-0.1f + 0.015f * Sin(phase), 0.035f + 0.06f * std::max(0.0f, Sin(phase))};
  p.footRight = {0.1f + 0.015f * Sin(phase), 0.035f + 0.06f * std::max(0.0f, -Sin(phase))};
  return p;
}

Pose StillPose() {
  Pose p;
  p.hip = {0.0f, 0.45f};
  p.chest = p.hip + Vec2{0.0f, 0.23f};
  p.head = p.chest + Vec2{0.0f, 0.135f};
  p.headTilt = 0.0f;
  p.left = {0.75f, 0.9f};
  p.right = {0.75f, 0.9f};
  p.footLeft = {-0.12f, 0.035f};
  p.footRight = {0.12f, 0.035f};
  return p;
}

// Knee position for a leg of two equal bones between hip and foot, bent
// outwards (the dancer's knees open sideways, seen from the front).
Vec2 Knee(Vec2 hip, Vec2 foot, float bone, float side) {
  Vec2 d = foot - hip;
  float length = std::max(Length(d), 1e-4f);
  float half = std::min(length * 0.5f, bone * 0.999f);
  float out = std::sqrt(bone * bone - half * half);
  Vec2 along = d * (1.0f / length);
  Vec2 normal{-along.y, along.x};
  if (normal.x * side < 0.0f) normal = normal * -1.0f;
  return hip + along * (length * 0.5f) + normal * out;
}

// Back to front: later capsules cover earlier ones.
std::vector<Capsule> BuildBody(const Pose& p) {
  const float thigh = 0.2f;
  std::vector<Capsule> parts;
  for (float side : {-1.0f, 1.0f}) {
    Vec2 hipJoint = p.hip + Vec2{side * 0.05f, -0.02f};
    Vec2 foot = side < 0 ? p.footLeft : p.footRight;
    Vec2 knee = Knee(hipJoint, foot, thigh, side);
    parts.push_back({hipJoint, knee, 0.045f, Look::kTrousers});
    parts.push_back({knee, foot, 0.036f, Look::kTrousers});
    parts.push_back({foot, foot + Vec2{side * 0.05f, -0.008f}, 0.026f, Look::kShoes});
  }
  Vec2 neck = p.chest + (p.head - p.chest) * 0.45f;
  parts.push_back({p.chest, neck, 0.03f, Look::kSkin});
  parts.push_back({p.hip + Vec2{-0.05f, 0.0f}, p.hip + Vec2{0.05f, 0.0f}, 0.06f, Look::kTrousers});
  parts.push_back({p.hip + Vec2{0.0f, 0.04f}, p.chest, 0.085f, Look::kShirt});
  parts.push_back({p.head + Vec2{0.0f, 0.012f}, p.head + Vec2{0.0f, 0.012f}, 0.068f, Look::kHair});
  parts.push_back({p.head + Vec2{0.0f, -0.008f}, p.head + Vec2{0.0f, -0.008f}, 0.06f, Look::kSkin});
  for (float side : {-1.0f, 1.0f}) {
    Vec2 eye = p.head + Vec2{side * 0.022f + p.headTilt, 0.0f};
    parts.push_back({eye, eye, 0.009f, Look::kEyes});
  }
  Vec2 mouth = p.head + Vec2{p.headTilt, -0.033f};
  parts.push_back({mouth - Vec2{0.014f, 0.0f}, mouth + Vec2{0.014f, 0.0f}, 0.005f, Look::kEyes});
  for (float side : {-1.0f, 1.0f}) {
    const Arm& arm = side < 0 ? p.left : p.right;
    Vec2 shoulder = p.chest + Vec2{side * 0.085f, -0.02f};
    Vec2 elbow = shoulder + LimbDirection(arm.upper, side) * 0.15f;
    Vec2 hand = elbow + LimbDirection(arm.lower, side) * 0.13f;
    parts.push_back({shoulder, elbow, 0.03f, Look::kShirt});
    parts.push_back({elbow, hand, 0.024f, Look::kSkin});
    parts.push_back({hand, hand, 0.03f, Look::kSkin});
  }
  return parts;
}

struct Rgb {
  float r, g, b;
};

// Colour of a capsule at a point, from its position along the capsule axis
// (`along`, figure units) and its signed distance (`depth` 0 at the rim, 1 on
// the axis) so the body reads as rounded.
Rgb Shade(Look look, float along, float across, float depth) {
  Rgb c{0, 0, 0};
  switch (look) {
    case Look::kSkin: c = {0.87f, 0.64f, 0.5f}; break;
    case Look::kShirt: {
      bool stripe = Sin(along * (2.0f * kPi / 0.045f)) > 0.0f;
      c = stripe ? Rgb{0.85f, 0.16f, 0.2f} : Rgb{0.95f, 0.9f, 0.78f};
      // Fine dots on the cream stripes.
      float dots = Sin(along * 420.0f) * Sin(across * 420.0f);
      if (!stripe && dots > 0.7f) c = {0.2f, 0.35f, 0.75f};
      break;
    }
    case Look::kTrousers: {
      float weave = 0.85f + 0.15f * Sin((along + across) * 900.0f);
      c = {0.16f * weave, 0.24f * weave, 0.46f * weave};
      break;
    }
    case Look::kShoes: c = {0.22f, 0.12f, 0.07f}; break;
    case Look::kHair: c = {0.16f, 0.09f, 0.05f}; break;
    case Look::kEyes: c = {0.05f, 0.05f, 0.08f}; break;
  }
  float light = 0.62f + 0.38f * std::sqrt(std::clamp(depth, 0.0f, 1.0f));
  return {c.r * light, c.g * light, c.b * light};
}

void Render(Image& out, int width, int height, const Pose& pose, const PerformerPlacement& placement) {
  out = Image(std::max(width, 0), std::max(height, 0));
  if (out.Empty()) return;
  const float unit = static_cast<float>(height * placement.scale);  // pixels per figure unit
  if (unit <= 0.0f) return;
  const float originX = static_cast<float>(placement.centerX * width);
  const float originY = static_cast<float>(placement.floorY * height);
  std::vector<float> canvas(static_cast<std::size_t>(width) * height * 4, 0.0f);

  for (const Capsule& part : BuildBody(pose)) {
    Vec2 a{originX + part.a.x * unit, originY + part.a.y * unit};
    Vec2 b{originX + part.b.x * unit, originY + part.b.y * unit};
    float radius = part.radius * unit;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - radius - 1.0f)));
    int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + radius + 1.0f)));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - radius - 1.0f)));
    int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + radius + 1.0f)));
    Vec2 axis = b - a;
    float axisLength = Length(axis);
    float invAxis2 = axisLength > 1e-6f ? 1.0f / Dot(axis, axis) : 0.0f;
    Vec2 dir = axisLength > 1e-6f ? axis * (1.0f / axisLength) : Vec2{0.0f, 1.0f};
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        Vec2 p{x + 0.5f, y + 0.5f};
        Vec2 ap = p - a;
        float t = std::clamp(Dot(ap, axis) * invAxis2, 0.0f, 1.0f);
        float distance = Length(ap - axis * t) - radius;  // pixels, negative inside
        float coverage = std::clamp(0.5f - distance, 0.0f, 1.0f);
        if (coverage <= 0.0f) continue;
        float along = Dot(ap, dir) / unit;
        float across = (ap.x * -dir.y + ap.y * dir.x) / unit;
        Rgb c = Shade(part.look, along, across, -distance / std::max(radius, 1.0f));
        float* dst = &canvas[(static_cast<std::size_t>(y) * width + x) * 4];
        float keep = 1.0f - coverage;
        dst[0] = dst[0] * keep + c.r * coverage;
        dst[1] = dst[1] * keep + c.g * coverage;
        dst[2] = dst[2] * keep + c.b * coverage;
        dst[3] = dst[3] * keep + coverage;
      }
    }
  }

  for (std::size_t i = 0; i < canvas.size(); i += 4) {
    float alpha = std::clamp(canvas[i + 3], 0.0f, 1.0f);
    auto alpha8 = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    out.rgba[i + 3] = alpha8;
    for (int c = 0; c < 3; ++c) {
      long v = std::lround(std::clamp(canvas[i + c], 0.0f, alpha) * 255.0f);
      out.rgba[i + c] = static_cast<std::uint8_t>(std::min<long>(v, alpha8));
    }
  }
}

}  // namespace

void RenderPerformer(Image& out, int width, int height, double seconds, const PerformerPlacement& placement) {
  Render(out, width, height, DancePose(seconds), placement);
}

void RenderPerformerStill(Image& out, int width, int height, const PerformerPlacement& placement) {
  Render(out, width, height, StillPose(), placement);
}

}  // namespace kyxhost
