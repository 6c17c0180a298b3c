#include "models/PhysicsModel.h"

namespace model {
namespace {

constexpr double kTau = 6.2831853;

struct Texel {
  V2 springVelocity;
  V2 velocity;
  V2 displacement;
};

Texel StepAt(const PhysicsInputs& in, V2 uv) {
  const V2 e = in.texel;
  auto sig = [&](V2 q) {
    const V4 f = in.field.Sample(q);
    return 0.75 * f.g + 0.25 * f.a;
  };
  const V4 F = in.field.Sample(uv);
  const V4 Pp = in.phys.Sample(uv);
  const V4 Vp = in.spring.Sample(uv);

  double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      const V2 q = uv + V2{i * e.x * 1.5, j * e.y * 1.5};
      const double gx = (sig(q + V2{e.x, 0}) - sig(q - V2{e.x, 0})) / (2 * e.x);
      const double gy = (sig(q + V2{0, e.y}) - sig(q - V2{0, e.y})) / (2 * e.y);
      const V4 old = in.spring.Sample(q);
      const double t = (sig(q) - (0.75 * old.b + 0.25 * old.a)) / in.dt;
      const double w = std::exp(-(i * i + j * j) * 0.25);
      sxx += gx * gx * w;
      sxy += gx * gy * w;
      syy += gy * gy * w;
      sxt += gx * t * w;
      syt += gy * t * w;
    }
  }
  const double tr = sxx + syy;
  const double lambda = 0.02 * tr + 0.001;
  const double det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
  V2 vn = V2{(syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt} * (-1.0 / std::max(det, 1e-6));
  vn = {Clamp(vn.x, -4, 4), Clamp(vn.y, -4, 4)};
  vn = vn * Smoothstep(0.03, 0.09, Length(vn));
  const double conf = Smoothstep(20, 200, tr) * in.warm;

  V2 sum;
  double weights = 0;
  for (int k = 0; k < 8; ++k) {
    const double a = kTau * k / 8;
    const V2 q = uv + V2{std::cos(a) * e.x * 2.5, std::sin(a) * e.y * 2.5};
    const double m = 0.3 + in.field.Sample(q).g;
    const V4 p = in.phys.Sample(q);
    sum = sum + V2{p.r, p.g} * m;
    weights += m;
  }
  const V2 nbr = sum / weights;

  const double inside = Smoothstep(0.3, 0.7, F.g);
  const double keep = std::exp(-in.dt * Mix(4.0, 1.5, inside));
  const V2 own{Pp.r, Pp.g};
  const V2 vel = Mix(Mix(nbr, own, 0.35) * keep, vn, 0.6 * conf) * in.warm;
  const V2 acc0 = (vel - own) / in.dt;
  const V2 acc{Clamp(acc0.x, -6, 6), Clamp(acc0.y, -6, 6)};

  const double k = 101;
  const double d = 2 * 0.35 * std::sqrt(k);
  const V2 D0{Pp.b, Pp.a};
  const V2 V0{Vp.r, Vp.g};
  const V2 sv = V0 + (D0 * -k - V0 * d - acc * (3 * in.inertia)) * in.dt;
  const V2 D1 = D0 + sv * in.dt;
  return {sv, vel, {Clamp(D1.x, -0.08, 0.08), Clamp(D1.y, -0.08, 0.08)}};
}

}  // namespace

PhysicsOutputs PhysicsStep(const PhysicsInputs& in) {
  const int w = in.field.width(), h = in.field.height();
  PhysicsOutputs out{Grid(w, h), Grid(w, h)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const V2 uv{(x + 0.5) / w, (y + 0.5) / h};
      const Texel t = StepAt(in, uv);
      const V4 f = in.field.at(x, y);
      out.spring.at(x, y) = {t.springVelocity.x * in.warm, t.springVelocity.y * in.warm, f.g, f.a};
      out.phys.at(x, y) = {t.velocity.x, t.velocity.y, t.displacement.x * in.warm, t.displacement.y * in.warm};
    }
  }
  return out;
}

}  // namespace model
