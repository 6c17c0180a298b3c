// The effect-memory stage run alone: the echo history captures the frame
// input it is given, at the size it is budgeted, and hands the frames on.
#include "memory/EffectMemoryStage.h"
#include "stages/StageRig.h"

namespace stagetest {
namespace {

using MemoryStageAlone = StageTest;

TEST_F(MemoryStageAlone, HistoryFillsEveryEchoWithTheFirstInputAndThenTheNewestFirst) {
  constexpr int kW = 32, kH = 16;
  kyx::EffectMemoryStage memory;
  memory.EnableHistory(2, 1.0f, 0.0f);
  ASSERT_TRUE(memory.Init(""));
  const Texture first(Picture::Filled(kW, kH, Rgba{1.0f, 0.0f, 0.0f, 1.0f}), GL_RGBA8);
  const Texture second(Picture::Filled(kW, kH, Rgba{0.0f, 1.0f, 0.0f, 1.0f}), GL_RGBA8);

  const kyx::FrameContext one = Frame(kW, kH, first.id(), {kW, kH});
  memory.RunHistory(one, first.id());
  const kyx::MemoryTextures afterOne = memory.Textures(one);
  ASSERT_TRUE(afterOne.hasHistory);
  ASSERT_EQ(afterOne.echoCount, 2);
  for (int i = 0; i < 2; ++i)
    for (const Rgba& p : ReadTexture(afterOne.echo[i], kW, kH).pixels) EXPECT_EQ(p[0], 1.0f) << "echo " << i;

  const kyx::FrameContext two = Frame(kW, kH, second.id(), {kW, kH});
  memory.RunHistory(two, second.id());
  const kyx::MemoryTextures afterTwo = memory.Textures(two);
  for (const Rgba& p : ReadTexture(afterTwo.echo[0], kW, kH).pixels) EXPECT_EQ(p[1], 1.0f) << "the newest";
  for (const Rgba& p : ReadTexture(afterTwo.echo[1], kW, kH).pixels) EXPECT_EQ(p[0], 1.0f) << "the one before";
  memory.Release();
}

}  // namespace
}  // namespace stagetest
