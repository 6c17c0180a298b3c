// One physics step per field texel, from the definition of the body physics:
// the flow of the tracking signal by regularised least squares over a
// weighted 5 x 5 window, its confidence, the velocity carried over from the
// neighbourhood and from the texel itself, and a damped spring driven by
// minus the body's acceleration, integrated by semi-implicit Euler. In double
// precision; the stored fields are sampled like the program's linear samplers.
#include "models/PhysicsModel.h"

namespace model {
namespace {

// The signal the flow tracks: three quarters small-blurred mask, a quarter luminance.
double Signal(const V4& field) { return 0.75 * field.g + 0.25 * field.a; }
// The same signal as the spring field recorded it for the frame that wrote it.
double RecordedSignal(const V4& spring) { return 0.75 * spring.b + 0.25 * spring.a; }

// The normal equations of the optical-flow constraint g · v + t = 0 over the window.
struct FlowSystem {
  double xx = 0, xy = 0, yy = 0, xt = 0, yt = 0;
};

FlowSystem Accumulate(const PhysicsInputs& in, V2 uv) {
  const V2 e = in.texel;
  const auto signalAt = [&](V2 q) { return Signal(in.field.Sample(q)); };
  FlowSystem s;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      const V2 q{uv.x + i * 1.5 * e.x, uv.y + j * 1.5 * e.y};
      // Central differences one texel either side.
      const V2 g{(signalAt({q.x + e.x, q.y}) - signalAt({q.x - e.x, q.y})) / (2.0 * e.x),
                 (signalAt({q.x, q.y + e.y}) - signalAt({q.x, q.y - e.y})) / (2.0 * e.y)};
      const double t = (signalAt(q) - RecordedSignal(in.spring.Sample(q))) / in.dt;
      const double w = std::exp(-0.25 * (i * i + j * j));
      s.xx += w * g.x * g.x;
      s.xy += w * g.x * g.y;
      s.yy += w * g.y * g.y;
      s.xt += w * g.x * t;
      s.yt += w * g.y * t;
    }
  return s;
}

// Solves (A + lambda I) v = -b for the symmetric A = [xx xy; xy yy] and
// b = (xt, yt) by Cramer's rule, the determinant kept at 1e-6 or more.
V2 SolveRegularised(const FlowSystem& s, double lambda) {
  const double a11 = s.xx + lambda, a22 = s.yy + lambda, a12 = s.xy;
  const double det = std::max(a11 * a22 - a12 * a12, 1e-6);
  return {-(a22 * s.xt - a12 * s.yt) / det, -(a11 * s.yt - a12 * s.xt) / det};
}

// The measured flow: at most 4 per axis, nothing below the noise floor.
V2 MeasuredFlow(const FlowSystem& s) {
  const double trace = s.xx + s.yy;
  V2 v = SolveRegularised(s, 0.02 * trace + 0.001);
  v = {Clamp(v.x, -4.0, 4.0), Clamp(v.y, -4.0, 4.0)};
  return v * Smoothstep(0.03, 0.09, Length(v));
}

// The previous velocities of eight neighbours on a ring of 2.5 texels,
// weighted towards the inside of the body.
V2 NeighbourVelocity(const PhysicsInputs& in, V2 uv) {
  const double pi = 3.14159265358979;
  V2 sum{0, 0};
  double total = 0;
  for (int k = 0; k < 8; ++k) {
    const double angle = 2.0 * pi * k / 8.0;
    const V2 q{uv.x + std::cos(angle) * 2.5 * in.texel.x, uv.y + std::sin(angle) * 2.5 * in.texel.y};
    const double weight = 0.3 + in.field.Sample(q).g;
    const V4 p = in.phys.Sample(q);
    sum = sum + V2{p.r, p.g} * weight;
    total += weight;
  }
  return sum / total;
}

struct Spring {
  V2 velocity;
  V2 displacement;
};

// Stiffness 101 (about 1.6 Hz), damping ratio 0.35, pushed by -3 x inertia x
// the body's acceleration: the velocity first, then the position from it.
Spring StepSpring(V2 displacement, V2 velocity, V2 acceleration, const PhysicsInputs& in) {
  const double stiffness = 101.0;
  const double damping = 2.0 * 0.35 * std::sqrt(stiffness);
  const V2 force = displacement * -stiffness - velocity * damping - acceleration * (3.0 * in.inertia);
  const V2 v = velocity + force * in.dt;
  const V2 x = displacement + v * in.dt;
  return {v, {Clamp(x.x, -0.08, 0.08), Clamp(x.y, -0.08, 0.08)}};
}

}  // namespace

PhysicsOutputs PhysicsStep(const PhysicsInputs& in) {
  const int w = in.field.width(), h = in.field.height();
  PhysicsOutputs out{Grid(w, h), Grid(w, h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const V2 uv{(x + 0.5) / w, (y + 0.5) / h};
      const V4 field = in.field.Sample(uv);
      const V4 previous = in.phys.Sample(uv);
      const V4 spring = in.spring.Sample(uv);

      const FlowSystem system = Accumulate(in, uv);
      const V2 flow = MeasuredFlow(system);
      const double confidence = Smoothstep(20.0, 200.0, system.xx + system.yy) * in.warm;

      // Inside the body a velocity fades at 1.5 per second, outside at 4.
      const double keep = std::exp(-in.dt * Mix(4.0, 1.5, Smoothstep(0.3, 0.7, field.g)));
      const V2 own{previous.r, previous.g};
      const V2 carried = Mix(NeighbourVelocity(in, uv), own, 0.35) * keep;
      const V2 velocity = Mix(carried, flow, 0.6 * confidence) * in.warm;

      const V2 change = (velocity - own) / in.dt;
      const V2 acceleration{Clamp(change.x, -6.0, 6.0), Clamp(change.y, -6.0, 6.0)};
      const Spring next = StepSpring({previous.b, previous.a}, {spring.r, spring.g}, acceleration, in);

      out.spring.at(x, y) = {next.velocity.x * in.warm, next.velocity.y * in.warm, field.g, field.a};
      out.phys.at(x, y) = {velocity.x, velocity.y, next.displacement.x * in.warm, next.displacement.y * in.warm};
    }
  return out;
}

}  // namespace model
