// The safe counterparts evaluated by the GL driver at their edge inputs, and
// the hardening seen from inside a compiled program.
#include "tests/shaders/GlProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kyxtest::ExpectRows;
using kyxtest::Row;

class SafeMathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!kyxtest::EnsureGl(&error)) GTEST_SKIP() << "no headless GL context: " << error;
  }
};

// probeZero is 0 at run time, so the driver cannot fold the edge inputs away.
const char* kZero = "uniform float probeZero;\n";

// Each row is a GLSL expression, its expected vec4 and a tolerance, and kZero is passed to
// ExpectRows alongside them. A zero tolerance demands exact results.
TEST_F(SafeMathsTest, EdgeInputsGiveTheFixedResults) {
  const float kPi = 3.14159265f;
  // Worked values: fxPow of 0 or a negative base at exponent 0.5 gives sqrt(1e-30) = 1e-15, which
  // the factor 1e15 lifts to 1. fxLog of 0 or -1 gives ln(1e-30) = -69.0776, and fxLog2 of 0 gives
  // -99.6578. fxPow(2, -1) = 0.5. fxAtan(1e-21, 1e-19) is atan(0.01) = 0.00999967. A zero vec3
  // normalizes to (0, 0, 1), while zero vec2 and vec4 give zeros.
  const std::vector<Row> rows = {
      // pow of a negative base is taken at 1e-30, which underflows to 0
      {"vec4( fxPow( -2.0 + probeZero, 2.0 ), fxPow( 1e-30, 2.0 ), fxPow( 0.0 * probeZero, 0.5 ) * 1e15, "
       "fxPow( 3.0, 2.0 ) )", {0.0f, 0.0f, 1.0f, 9.0f}, 1e-4f},
      {"vec4( fxPow( vec3( -4.0 + probeZero, 4.0, 0.25 ), vec3( 0.5 ) ) * vec3( 1e15, 1.0, 1.0 ), 0.0 )",
       {1.0f, 2.0f, 0.5f, 0.0f}, 1e-4f},
      {"fxPow( vec4( -1.0 + probeZero, 2.0, 2.0, 8.0 ), vec4( 2.0, 2.0, -1.0, 1.0 / 3.0 ) )",
       {0.0f, 4.0f, 0.5f, 2.0f}, 1e-4f},
      {"vec4( fxSqrt( -4.0 + probeZero ), fxSqrt( vec2( -1.0 + probeZero, 9.0 ) ), fxSqrt( 2.25 ) )",
       {0.0f, 0.0f, 3.0f, 1.5f}, 1e-5f},
      {"fxSqrt( vec4( -1.0 + probeZero, 4.0, 0.0, 16.0 ) )", {0.0f, 2.0f, 0.0f, 4.0f}, 1e-5f},
      {"vec4( fxLog( probeZero ), fxLog2( probeZero ), fxLog2( 8.0 ), fxLog( -1.0 + probeZero ) )",
       {-69.0776f, -99.6578f, 3.0f, -69.0776f}, 1e-3f},
      {"vec4( fxLog( vec3( 1.0, probeZero, 2.718281828 ) ), 0.0 )", {0.0f, -69.0776f, 1.0f, 0.0f}, 1e-3f},
      {"vec4( fxLog2( vec3( 1.0, probeZero, 0.5 ) ), 0.0 )", {0.0f, -99.6578f, -1.0f, 0.0f}, 1e-3f},
      {"vec4( fxAtan( probeZero, probeZero ), fxAtan( 1e-21 + probeZero, -1e-21 ), "
       "fxAtan( probeZero, -1.0 ), fxAtan( 1.0 ) )", {0.0f, 0.0f, kPi, kPi / 4}, 1e-5f},
      // only both below 1e-20 count as the zero vector
      {"vec4( fxAtan( 1e-21 + probeZero, 1e-19 ), fxAtan( 1.0, probeZero ), 0.0, 0.0 )",
       {0.00999967f, kPi / 2, 0.0f, 0.0f}, 1e-5f},
      {"vec4( fxNormalize( vec3( probeZero ) ), 0.0 )", {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f},
      {"vec4( fxNormalize( vec2( probeZero ) ), fxNormalize( vec2( 3.0, 4.0 ) + probeZero ) )",
       {0.0f, 0.0f, 0.6f, 0.8f}, 1e-6f},
      {"fxNormalize( vec4( probeZero ) )", {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
      {"vec4( fxNormalize( vec3( 3.0, 0.0, 4.0 ) + probeZero ), 0.0 )", {0.6f, 0.0f, 0.8f, 0.0f}, 1e-6f},
      {"fxNormalize( vec4( 0.0, 2.0 + probeZero, 0.0, 0.0 ) )", {0.0f, 1.0f, 0.0f, 0.0f}, 1e-6f},
  };
  ExpectRows(rows, kZero);
}

// With equal edges, x below the edge gives 0 and x at or above it gives 1. Otherwise the usual
// curve holds: t = 0.25 gives 0.0625 · 2.5 = 0.15625. Reversed edges (1, 0) at 0.25 give t = 0.75,
// hence 0.5625 · 1.5 = 0.84375.
TEST_F(SafeMathsTest, SmoothstepWithEqualEdgesIsAStepAtTheEdge) {
  const std::vector<Row> rows = {
      {"vec4( fxSmoothstep( 0.5, 0.5 + probeZero, 0.49 ), fxSmoothstep( 0.5, 0.5 + probeZero, 0.5 ), "
       "fxSmoothstep( 0.5, 0.5 + probeZero, 0.51 ), fxSmoothstep( 0.5, 0.5 + probeZero, -10.0 ) )",
       {0.0f, 1.0f, 1.0f, 0.0f}, 0.0f},
      {"vec4( fxSmoothstep( 0.0, 1.0 + probeZero, 0.5 ), fxSmoothstep( 0.0, 1.0, 0.25 ), "
       "fxSmoothstep( 1.0, 0.0 + probeZero, 0.25 ), fxSmoothstep( 0.0, 1.0, 2.0 ) )",
       {0.5f, 0.15625f, 0.84375f, 1.0f}, 1e-6f},
      {"vec4( fxSmoothstep( 0.5, 0.5 + probeZero, vec3( 0.4, 0.5, 0.6 ) ), 0.0 )",
       {0.0f, 1.0f, 1.0f, 0.0f}, 0.0f},
      {"vec4( fxSmoothstep( 0.0, 1.0 + probeZero, vec2( 0.5, 2.0 ) ), "
       "fxSmoothstep( vec2( 0.0, 0.5 ), vec2( 1.0, 0.5 + probeZero ), vec2( 0.5, 0.4 ) ) )",
       {0.5f, 1.0f, 0.5f, 0.0f}, 1e-6f},
      {"fxSmoothstep( 0.0, 1.0 + probeZero, vec4( -1.0, 0.25, 0.5, 3.0 ) )",
       {0.0f, 0.15625f, 0.5f, 1.0f}, 1e-6f},
      {"vec4( fxSmoothstep( vec3( 0.0, 0.5, 1.0 ), vec3( 1.0, 0.5 + probeZero, 0.0 ), vec3( 0.5, 0.5, 0.25 ) ), 0.0 )",
       {0.5f, 1.0f, 0.84375f, 0.0f}, 1e-6f},
      {"fxSmoothstep( vec4( 0.0, 0.0, 0.3, 0.3 ), vec4( 1.0, 2.0, 0.3 + probeZero, 0.3 ), vec4( 0.5, 1.0, 0.2, 0.3 ) )",
       {0.5f, 0.5f, 0.0f, 1.0f}, 1e-6f},
  };
  ExpectRows(rows, kZero);
}

// Plain calls in probe text go through the hardening like effect code, so
// they take the safe results.
TEST_F(SafeMathsTest, BuiltInNamesInProgramCodeReachTheSafeForms) {
  // Expected values equal the fx rows above; inversesqrt(4) = 0.5 shows that call still works
  // after hardening.
  const std::vector<Row> rows = {
      {"vec4( pow( -2.0 + probeZero, 2.0 ), sqrt( -1.0 + probeZero ), atan( probeZero, probeZero ), "
       "smoothstep( 0.5, 0.5 + probeZero, 0.5 ) )", {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
      {"vec4( normalize( vec3( probeZero ) ), inversesqrt( 4.0 + probeZero ) )", {0.0f, 0.0f, 1.0f, 0.5f}, 1e-6f},
      {"vec4( log( probeZero ), log2( probeZero ), 0.0, 0.0 )", {-69.0776f, -99.6578f, 0.0f, 0.0f}, 1e-3f},
  };
  ExpectRows(rows, kZero);
}

}  // namespace
