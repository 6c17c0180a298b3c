// Small double-precision vectors and a texture grid for the processor-side
// models of our shader programs. Nothing here knows about GL.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace model {

struct V2 {
  double x = 0, y = 0;
};
struct V3 {
  double x = 0, y = 0, z = 0;
};
struct V4 {
  double r = 0, g = 0, b = 0, a = 0;
  double operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  V3 rgb() const { return {r, g, b}; }
};

inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, V2 b) { return {a.x * b.x, a.y * b.y}; }
inline V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
inline V2 operator/(V2 a, double s) { return {a.x / s, a.y / s}; }
inline double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline double Length(V2 a) { return std::sqrt(Dot(a, a)); }

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator+(V3 a, double s) { return {a.x + s, a.y + s, a.z + s}; }
inline V3 operator/(V3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalize(V3 a) {
  const double l = Length(a);
  return l > 1e-20 ? a / l : V3{0, 0, 1};
}
inline V3 Splat(double s) { return {s, s, s}; }

inline double Clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }
inline V3 Clamp(V3 v, double lo, double hi) { return {Clamp(v.x, lo, hi), Clamp(v.y, lo, hi), Clamp(v.z, lo, hi)}; }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline V2 Mix(V2 a, V2 b, double t) { return a + (b - a) * t; }
inline V3 Mix(V3 a, V3 b, double t) { return a + (b - a) * t; }
inline V4 Mix(V4 a, V4 b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline double Smoothstep(double e0, double e1, double x) {
  const double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
// The guarded power our programs use: the base is floored just above zero.
inline double Pow(double x, double y) { return std::pow(std::max(x, 1e-30), y); }
inline double Fract(double x) { return x - std::floor(x); }

// A w x h texture of RGBA texels, row 0 at the bottom, read the way GL reads
// a linear, edge-clamped texture.
class Grid {
 public:
  Grid() = default;
  Grid(int width, int height, V4 fill = {}) : w_(width), h_(height), t_(size_t(width) * height, fill) {}

  int width() const { return w_; }
  int height() const { return h_; }
  V4& at(int x, int y) { return t_[size_t(y) * w_ + x]; }
  const V4& at(int x, int y) const { return t_[size_t(y) * w_ + x]; }

  const V4& Clamped(int x, int y) const { return at(std::clamp(x, 0, w_ - 1), std::clamp(y, 0, h_ - 1)); }

  // Bilinear read at texture coordinate (u, v).
  V4 Sample(V2 p) const {
    const double fx = p.x * w_ - 0.5, fy = p.y * h_ - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double ax = fx - x0, ay = fy - y0;
    const int ix = int(x0), iy = int(y0);
    const V4 a = Mix(Clamped(ix, iy), Clamped(ix + 1, iy), ax);
    const V4 b = Mix(Clamped(ix, iy + 1), Clamped(ix + 1, iy + 1), ax);
    return Mix(a, b, ay);
  }

 private:
  int w_ = 0, h_ = 0;
  std::vector<V4> t_;
};

// The value a float takes when stored in a half-float texture (round to
// nearest even, normal range).
double ToHalf(double x);

// The spacing of half-float values around x: the largest error of storing x
// in a half-float target, whichever way the driver rounds.
double HalfSpacing(double x);

}  // namespace model
