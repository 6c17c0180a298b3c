#include "models/Vec.h"

namespace model {
double HalfSpacing(double x) {
  int exponent = 0;
  std::frexp(x, &exponent);  // |x| = m * 2^exponent, m in [0.5, 1)
  return std::max(std::ldexp(1.0, exponent - 11), std::ldexp(1.0, -24));
}

double ToHalf(double x) {
  const double spacing = HalfSpacing(x);
  return std::nearbyint(x / spacing) * spacing;
}

}  // namespace model
