// The debris stage's Ensure through the plugin: what the first debris frame makes, what a
// render size change remakes, and the two ways it can fail.
#include <GL/glew.h>

#include <string>
#include <vector>

#include "debris_pipeline/DebrisPipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;
namespace material = kyxtest::material;

// The render size for every rig here; the 96 and the 384×256 below are literals, so changing kW or
// kH does not move the state planes' or atlases' expected sizes.
constexpr int kW = 96;
constexpr int kH = 54;

// A still performer with the orb frozen: two instances fed the same frames
// draw the same pictures.
void StillScene(Rig& rig) { rig.Set("Speed", 0.0f); }

// Uses EXPECT rather than ASSERT, so one call reports every mismatch among existence, width,
// height and internal format.
void ExpectTarget(const ffglex::FFGLFBO& target, int width, int height, GLenum format) {
  EXPECT_TRUE(target.Exists());
  EXPECT_EQ(target.GetWidth(), width);
  EXPECT_EQ(target.GetHeight(), height);
  EXPECT_EQ(target.GetInternalFormat(), format);
}

TEST_F(PipelineTest, FirstDebrisFrameMakesClearedTargetsAndARenderSizeChangeMovesOnlyTheDebrisTarget) {
  Rig rig(kW, kH, kyxtest::StillPerformer(kW, kH));
  rig.Set("Material", material::kSolid);
  ASSERT_TRUE(rig.Frames(1));
  // A reference into the stage's state, so the checks after the later frames see the values as
  // those frames left them.
  const kyx::DebrisState& debris = rig.Stages().debris.State();
  EXPECT_FALSE(debris.failed);
  EXPECT_TRUE(debris.simulationProgram.IsReady());
  EXPECT_EQ(kyxtest::ReadyCompositePrograms(debris), kyx::kDebrisShapes);
  EXPECT_TRUE(debris.atlasProgram.IsReady());
  ASSERT_TRUE(debris.debrisTarget.Held());
  ExpectTarget(*debris.debrisTarget.Target(), kW, kH, GL_RGBA8);
  EXPECT_EQ(debris.size, (kyx::Size2{kW, kH}));
  // Collects the GL texture ids of both copies' state planes and atlases, so the test can show
  // after the resize that none of them was remade.
  std::vector<GLuint> textures;
  for (int copy = 0; copy < 2; ++copy) {
    for (const auto& plane : debris.debrisState[copy]) {
      ExpectTarget(plane, 96, 1, GL_RGBA32F);
      textures.push_back(plane.GetTextureId());
    }
    ExpectTarget(debris.debrisAtlas[copy], 384, 256, GL_RGBA8);
    textures.push_back(debris.debrisAtlas[copy].GetTextureId());
  }
  // One frame read copy 0 and wrote copy 1, so the counter is 1 and the index has flipped to 1.
  EXPECT_EQ(debris.debrisFrame, 1u);
  EXPECT_EQ(debris.debrisIndex, 1);
  // The copies the first frame read were cleared at creation: every piece
  // started dead, and nothing was born in a frame without body velocity.
  EXPECT_TRUE(kyxtest::AllZero(kyxtest::ReadPieces(debris, 0)));
  EXPECT_EQ(kyxtest::CountAlive(kyxtest::CurrentPieces(rig)), 0);
  EXPECT_EQ(kyxtest::MaxAbs(kyxtest::ReadTexture(debris.debrisAtlas[0]), 3), 0.0f);

  // Half the render size: a new pooled target, the same state and atlases.
  rig.Set("Render_Scale", 3.0f);
  ASSERT_TRUE(rig.Frames(1));
  ExpectTarget(*debris.debrisTarget.Target(), kW / 2, kH / 2, GL_RGBA8);
  EXPECT_EQ(debris.size, (kyx::Size2{kW / 2, kH / 2}));
  std::vector<GLuint> after;
  for (int copy = 0; copy < 2; ++copy) {
    for (const auto& plane : debris.debrisState[copy]) after.push_back(plane.GetTextureId());
    after.push_back(debris.debrisAtlas[copy].GetTextureId());
  }
  // The same ids in the same order: only the pooled debris target follows the render size.
  EXPECT_EQ(after, textures);
  EXPECT_EQ(debris.debrisFrame, 2u);
}

// The pointer-to-member picks which DebrisSetup file to break, so one loop covers each program
// file and the piece table.
struct BrokenProgram {
  const char* name;
  const char* kyx::DebrisSetup::*file;
};

TEST_F(PipelineTest, AProgramThatDoesNotCompileKeepsDebrisOffWithoutRetryingUntilClean) {
  const std::vector<BrokenProgram> cases = {
      {"simulation", &kyx::DebrisSetup::simulationFile},
      {"render", &kyx::DebrisSetup::renderFile},
      {"atlas", &kyx::DebrisSetup::atlasFile},
      {"reach", &kyx::DebrisSetup::reachFile},
      {"piece table", &kyx::DebrisSetup::piecesFile},
  };
  // Each case builds fresh rigs, so a failure left by one case cannot leak into the next.
  for (const BrokenProgram& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kW, kH, kyxtest::StillPerformer(kW, kH));
    Rig withoutDebris(kW, kH, kyxtest::StillPerformer(kW, kH));
    StillScene(rig);
    StillScene(withoutDebris);
    rig.Set("Material", material::kWater);
    rig.Set("Debris", 1.0f);
    kyxtest::ConfigureDebris(rig, kyxtest::WithMissingFile(c.file));
    const kyx::DebrisState& debris = rig.Stages().debris.State();

    // Only frame 0 may log a shader error; empty stdout on frames 1 and 2 shows nothing is
    // compiled again. The set-up is restored at the end of frame 1, yet frame 2 still fails.
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      testing::internal::CaptureStdout();
      ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
      const std::string log = testing::internal::GetCapturedStdout();
      if (frame == 0)
        EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << log;
      else
        EXPECT_EQ(log, "") << "compiled again";
      // The output must match, pixel for pixel, a rig given the same frames that never turned
      // debris on.
      ASSERT_TRUE(withoutDebris.Frames(1));
      EXPECT_TRUE(debris.failed);
      EXPECT_FALSE(debris.simulationProgram.IsReady());
      EXPECT_EQ(kyxtest::ReadyCompositePrograms(debris), 0);
      EXPECT_FALSE(debris.atlasProgram.IsReady());
      EXPECT_FALSE(debris.debrisTarget.Held());
      EXPECT_EQ(debris.debrisFrame, 0u);
      EXPECT_EQ(rig.target.ReadImage().rgba, withoutDebris.target.ReadImage().rgba);
      // A mended file changes nothing before Clean.
      if (frame == 1) kyxtest::ConfigureDebris(rig, kyx::DebrisSetup{});
    }

    // DeInitGL clears the failed flag; after InitGL the next frame builds everything anew, and the
    // debris counter starts again at 1.
    rig.instance.Effect().DeInitGL();
    EXPECT_FALSE(debris.failed);
    ffgl::FFGLViewportStruct viewport{0, 0, kW, kH};
    ASSERT_EQ(rig.instance.Effect().InitGL(&viewport), ffgl::kSuccess);
    ASSERT_TRUE(rig.Frames(1));
    EXPECT_TRUE(debris.simulationProgram.IsReady() && debris.atlasProgram.IsReady());
    EXPECT_EQ(kyxtest::ReadyCompositePrograms(debris), kyx::kDebrisShapes);
    EXPECT_TRUE(debris.debrisTarget.Held());
    EXPECT_EQ(debris.debrisFrame, 1u);
  }
}

TEST_F(PipelineTest, ATargetTheDriverRefusesLeavesTheFrameWithoutDebrisAndIsTriedAgainNextFrame) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GT(maxSize, 0);
  Rig rig(kW, kH, kyxtest::StillPerformer(kW, kH));
  Rig withoutDebris(kW, kH, kyxtest::StillPerformer(kW, kH));
  StillScene(rig);
  StillScene(withoutDebris);
  rig.Set("Material", material::kWater);
  // One texel past the driver's limit, so making the atlas fails.
  kyx::DebrisSetup tooWide;
  tooWide.atlasWidth = maxSize + 1;
  kyxtest::ConfigureDebris(rig, tooWide);
  const kyx::DebrisState& debris = rig.Stages().debris.State();

  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
    // The failing frame must still hand the context back exactly as the host set it for this
    // target and viewport.
    const auto deviations = kyxhost::CheckContextState(
        kyxhost::HostStateFor(rig.target, ffgl::FFGLViewportStruct{0, 0, kW, kH}));
    EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
    ASSERT_TRUE(withoutDebris.Frames(1));
    EXPECT_FALSE(debris.failed) << "a missing target is not a lasting failure";
    EXPECT_FALSE(debris.debrisAtlas[0].Exists());
    EXPECT_FALSE(debris.debrisAtlas[1].Exists());
    // The size stays default because it is recorded only once every target exists, and the retry
    // happens next frame.
    EXPECT_EQ(debris.size, kyx::Size2{});
    EXPECT_EQ(debris.debrisFrame, 0u);
    EXPECT_EQ(rig.target.ReadImage().rgba, withoutDebris.target.ReadImage().rgba);
  }

  // The driver would make the atlas now: the very next frame has debris.
  kyxtest::ConfigureDebris(rig, kyx::DebrisSetup{});
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_EQ(debris.size, (kyx::Size2{kW, kH}));
  ExpectTarget(debris.debrisAtlas[0], 384, 256, GL_RGBA8);
  ExpectTarget(debris.debrisAtlas[1], 384, 256, GL_RGBA8);
  EXPECT_EQ(debris.debrisFrame, 1u);
  // After one frame index^1 is copy 0, the copy this frame read, still as creation cleared it.
  EXPECT_TRUE(kyxtest::AllZero(kyxtest::ReadPieces(debris, debris.debrisIndex ^ 1)));
}

}  // namespace
