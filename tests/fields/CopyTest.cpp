// The history capture copy: the visible part of the input, stretched over the
// whole history frame.
#include "tests/fields/PassHarness.h"

namespace fieldtest {
namespace {

using CopyTest = GlTest;

TEST_F(CopyTest, CopiesOnlyTheVisiblePart) {
  const Texel left{1, 0, 0, 1}, right{0, 0, Byte(128), Byte(128)}, hidden{0, 1, 0, 1};
  Image input(128, 64, hidden);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) input.at(x, y) = x < 32 ? left : right;
  Target source(input, Format::kRgba8);
  // Each history texel covers exactly 2 x 2 visible pixels of one colour.
  Target history(32, 18, Format::kRgba8);
  Pass copy("copy.glsl");
  copy.Texture("inputTexture", 0, source).Set("maxUV", 64.0f / 128, 36.0f / 64);
  copy.Draw(history);

  Image out = history.Read();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 32; ++x) {
      const Texel& want = x < 16 ? left : right;
      const Texel& got = out.at(x, y);
      ASSERT_NEAR(got.r, want.r, 1e-6) << "at " << x << "," << y;
      ASSERT_NEAR(got.g, want.g, 1e-6) << "at " << x << "," << y;
      ASSERT_NEAR(got.b, want.b, 1e-6) << "at " << x << "," << y;
      ASSERT_NEAR(got.a, want.a, 1e-6) << "at " << x << "," << y;
    }
}

}  // namespace
}  // namespace fieldtest
