// The frame context is made from values alone: these run without any GL
// context, so a query of GL inside would fail here.
#include <gtest/gtest.h>

#include "framework/FrameContextMaker.h"

namespace {

using namespace kyx;

FrameContextSources Sources(const ffgl::FFGLTextureStruct& input, int width, int height) {
  FrameContextSources s;
  s.input = &input;
  s.field = {480, 270};
  s.hostTime = 2.0;
  s.genericInertia = true;
  s.autoMaterial = 3;
  s.viewport[0] = 10;
  s.viewport[1] = 20;
  s.viewport[2] = width;
  s.viewport[3] = height;
  s.hostSize = {width, height};
  return s;
}

struct SizeCase {
  int width, height;
  bool reduced;
  bool bigOutputs;
};

TEST(FrameContextFromValues, SizesAndDecisionsComeFromTheGivenViewport) {
  const SizeCase cases[] = {
      {1280, 720, false, false},
      {2560, 1600, false, true},  // above four million render pixels
      {7680, 4320, true, true},   // Auto renders it reduced, still above
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    FrameStepClock steps;
    BarCounter bars;
    const FrameParameterSet unbound;  // every parameter at its default
    const ffgl::FFGLTextureStruct input{static_cast<ffgl::FFUInt32>(c.width), static_cast<ffgl::FFUInt32>(c.height),
                                        8192, 8192, 7};
    const FrameContext f = MakeFrameContext(Sources(input, c.width, c.height), unbound, steps, bars);
    EXPECT_EQ(f.viewport[0], 10);
    EXPECT_EQ(f.viewport[1], 20);
    EXPECT_EQ(f.viewport[2], c.width);
    EXPECT_EQ(f.viewport[3], c.height);
    EXPECT_EQ(f.hostSize, (Size2{c.width, c.height}));
    EXPECT_EQ(f.scale, RenderScaleFor(0.0f, c.width, c.height));
    EXPECT_EQ(f.render.width, RenderSizeFor(c.width, c.height, f.scale).width);
    EXPECT_EQ(f.Reduced(), c.reduced);
    EXPECT_EQ(f.bigOutputs, c.bigOutputs);
    EXPECT_EQ(f.fieldTexel[0], 1.0f / 480.0f);
    EXPECT_EQ(f.params.materialRow, 3) << "Material at its default falls to the Auto row";
    EXPECT_EQ(f.input.texture, 7u);
    EXPECT_EQ(f.input.maxUV[0], static_cast<float>(c.width) / 8192.0f);
  }
}

}  // namespace
