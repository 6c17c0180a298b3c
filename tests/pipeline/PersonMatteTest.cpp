// Moonpearl's Matte parameter through the real plugin: "From Input" leaves the
// matte unmade; "Person (auto)" cuts an opaque picture out by the person
// matte before the fields see it; a matte that cannot be had is reported once
// and the effect draws as with "From Input".
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ffgl/HostLog.h"
#include "matte/MatteStage.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr float kPersonAuto = 1.0f;

// scikit-image's photograph of a man at a tripod, 64×64 grey, enlarged
// three times (nearest) into an opaque picture; rows bottom-up.
kyxhost::Image Cameraman() {
  std::ifstream file(std::string(KYX_SOURCE_DIR) + "/tests/models/cameraman64.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, depth = 0;
  file >> magic >> w >> h >> depth;
  file.get();
  std::vector<unsigned char> grey(std::size_t(w) * h);
  file.read(reinterpret_cast<char*>(grey.data()), std::streamsize(grey.size()));
  EXPECT_TRUE(file && magic == "P5" && w == 64 && h == 64);
  kyxhost::Image image(3 * w, 3 * h);
  for (int y = 0; y < 3 * h; ++y)
    for (int x = 0; x < 3 * w; ++x) {
      std::uint8_t* p = image.Pixel(x, 3 * h - 1 - y);
      p[0] = p[1] = p[2] = grey[std::size_t(y / 3) * w + x / 3];
      p[3] = 255;
    }
  return image;
}

std::vector<std::string>& HostLines() {
  static std::vector<std::string> lines;
  return lines;
}
void FFGL_CALL CollectHostLine(char* text) { HostLines().emplace_back(text); }

// A channel of the mask field at a point of the picture: r the performer's
// mask, a the premultiplied luma of the input the fields read.
float MaskAt(const Rig& rig, double u, double v, int channel = 0) {
  const ffglex::FFGLFBO& field = rig.Stages().mask.Field().Newest();
  const kyxhost::FloatImage image = kyxtest::ReadTexture(field);
  const int x = std::min(image.width - 1, int(u * image.width));
  const int y = std::min(image.height - 1, int(v * image.height));
  return image.Pixel(x, y)[channel];
}

TEST_F(PipelineTest, FromInputMakesNoMatteAndPersonAutoMakesItOnce) {
  const int w = 192, h = 192;
  Rig rig(w, h, Cameraman());
  ASSERT_TRUE(rig.Stages().matte.Available());
  ASSERT_TRUE(rig.Frames(3));
  EXPECT_FALSE(rig.Stages().matte.Network()->TensorsExist()) << "no targets while the matte is not chosen";
  EXPECT_EQ(rig.Stages().matte.MatteTexture(), 0u);

  rig.Set("Matte", kPersonAuto);
  ASSERT_TRUE(rig.Frames(3));
  EXPECT_TRUE(rig.Stages().matte.Network()->TensorsExist());
  EXPECT_NE(rig.Stages().matte.MatteTexture(), 0u);
}

TEST_F(PipelineTest, TheMatteFollowsThePersonAndLooksAtTheWholePictureAgainAfterAPause) {
  // The photograph on the left of a grey picture twice as wide.
  const kyxhost::Image man = Cameraman();
  const int w = 2 * man.width, h = man.height;
  kyxhost::Image picture = kyxtest::Uniform(w, h, 128, 128, 128, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < man.width; ++x) std::memcpy(picture.Pixel(x, y), man.Pixel(x, y), 4);
  Rig rig(w, h, picture);
  rig.Set("Matte", kPersonAuto);
  ASSERT_TRUE(rig.Frames(4));
  auto whole = [](const kyx::PictureRegion& r) { return r.x0 == 0.0f && r.y0 == 0.0f && r.x1 == 1.0f && r.y1 == 1.0f; };
  EXPECT_FALSE(whole(rig.Stages().matte.Region())) << "a region around the man";
  rig.Set("Matte", 0.0f);
  ASSERT_TRUE(rig.Frames(2));
  rig.Set("Matte", kPersonAuto);
  ASSERT_TRUE(rig.Frames(1));
  EXPECT_TRUE(whole(rig.Stages().matte.Region())) << "what was found before the pause is forgotten";
}

TEST_F(PipelineTest, PersonAutoCutsAnOpaquePictureOutByThePerson) {
  const int w = 192, h = 192;
  struct Case {
    const char* name;
    float edgeSmooth;  // 0 with "Full Frame" scope: the stab pass does not draw and the cut-out pass does
    float scope;
  };
  const Case cases[] = {{"cut out in the stab pass", 0.8f, 1.0f}, {"cut out by a pass of its own", 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(w, h, Cameraman());
    rig.Set("Edge_Smooth", c.edgeSmooth);
    rig.Set("Scope", c.scope);
    ASSERT_TRUE(rig.Frames(2));
    // The sky is bright, and an opaque input is all performer while the mask
    // comes from the input's alpha.
    EXPECT_GT(MaskAt(rig, 0.82, 0.85, 3), 0.5f);
    const float coat = MaskAt(rig, 0.26, 0.43, 3);
    if (c.scope > 0.5f) EXPECT_GT(MaskAt(rig, 0.82, 0.85), 0.9f);
    rig.Set("Matte", kPersonAuto);
    ASSERT_TRUE(rig.Frames(6));
    EXPECT_LT(MaskAt(rig, 0.82, 0.85, 3), 0.05f) << "the sky is cut away";
    EXPECT_GT(MaskAt(rig, 0.26, 0.43, 3), 0.8f * coat) << "the man's coat is kept";
    if (c.scope > 0.5f) {
      EXPECT_GT(MaskAt(rig, 0.26, 0.43), 0.5f) << "the man is the performer";
      EXPECT_LT(MaskAt(rig, 0.82, 0.85), 0.1f) << "the sky is not";
    }
  }
}

TEST_F(PipelineTest, AMatteThatCannotBeHadIsReportedOnceAndTheEffectGoesOnAsFromInput) {
  const int w = 192, h = 192;
  HostLines().clear();
  ffgl::SetHostLog(CollectHostLine);
  Rig withMatte(w, h, Cameraman());
  Rig plain(w, h, Cameraman());
  kyx::MatteSetup missing;
  missing.inputProgramFile = "no_such_matte_program.glsl";
  kyx::MatteStage& stage = withMatte.instance.Effect().Stages().matte;
  stage.Configure(missing);
  stage.Init();
  EXPECT_FALSE(stage.Available());
  withMatte.Set("Matte", kPersonAuto);
  for (Rig* rig : {&withMatte, &plain}) {
    rig->Set("Speed", 0.0f);
    ASSERT_TRUE(rig->Frames(3));
  }
  const kyxhost::Image a = withMatte.target.ReadImage(), b = plain.target.ReadImage();
  EXPECT_EQ(std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size()), 0) << "drawn as with From Input";
  int reports = 0;
  for (const std::string& line : HostLines()) reports += line.rfind("Kyx matte off: ", 0) == 0;
  EXPECT_EQ(reports, 1);
  ffgl::SetHostLog(nullptr);
}

}  // namespace
