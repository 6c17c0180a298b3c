// Video files as kyxhost's input: decoded pictures, their times and their
// alpha, through the same opener `render` uses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"
#include "tools/kyxhost/commands/OpenInputSource.h"
#include "tools/kyxhost/media/MediaIo.h"

namespace {

using kyxhost::Image;
using kyxhost::InputSource;
using kyxhost::OpenInputSource;
using kyxhost_test::ClipRecipe;

class VideoInputTest : public kyxhost_test::MediaTest {};

// Every decoded picture, with the time the input gives it.
struct Decoded {
  std::vector<Image> pictures;
  std::vector<double> seconds;
  InputSource::Status last = InputSource::Status::kFrame;
  std::string error;
};

Decoded DecodeAll(InputSource& input, int limit = 1000) {
  Decoded d;
  Image picture;
  for (int i = 0; i < limit; ++i) {
    double fromStart = -1.0;
    d.last = input.Next(i, 0.0, 0, 0, &picture, &fromStart, &d.error);
    if (d.last != InputSource::Status::kFrame) break;
    d.pictures.push_back(picture);
    d.seconds.push_back(fromStart);
  }
  return d;
}

TEST_F(VideoInputTest, DecodesEveryPictureBottomUpAndPremultiplied) {
  ClipRecipe recipe;
  recipe.frames = 6;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
  std::unique_ptr<InputSource> input = OpenInputSource(Path("clip.mov"), &error);
  ASSERT_TRUE(input) << error;
  EXPECT_EQ(input->NaturalWidth(), recipe.width);
  EXPECT_EQ(input->NaturalHeight(), recipe.height);
  EXPECT_EQ(input->FrameCount(), 6);
  EXPECT_DOUBLE_EQ(input->FrameRate().Value(), 25.0);
  EXPECT_TRUE(input->HasAlpha());
  EXPECT_EQ(input->AudioFile(), Path("clip.mov"));

  Decoded d = DecodeAll(*input);
  EXPECT_EQ(d.last, InputSource::Status::kEnd) << d.error;
  ASSERT_EQ(d.pictures.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    Image expected = kyxhost_test::TestPicture(recipe, f);
    kyxhost::PremultiplyAlpha(expected);
    EXPECT_EQ(d.pictures[f].rgba, expected.rgba);  // PNG frames are lossless
    EXPECT_NEAR(d.seconds[f], f / 25.0, 1e-6);
  }
}

TEST_F(VideoInputTest, VariableFrameTimesComeFromTheTimestamps) {
  const ClipRecipe recipe = kyxhost_test::UnevenTimesRecipe();
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("vfr.mov"), recipe, &error)) << error;
  std::unique_ptr<InputSource> input = OpenInputSource(Path("vfr.mov"), &error);
  ASSERT_TRUE(input) << error;
  EXPECT_EQ(input->AudioFile(), "");
  Decoded d = DecodeAll(*input);
  ASSERT_EQ(d.seconds.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(d.seconds[i], recipe.millis[i] / 1000.0, 1e-6) << i;
}

TEST_F(VideoInputTest, OpaqueVideosAreOpaque) {
  // An H.264 clip, made by kyxhost itself from the opaque fill of --flatten.
  ClipRecipe recipe;
  recipe.frames = 3;
  recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
  kyxhost_test::ProcessResult run =
      Kyxhost("render '" KYXHOST_FIXTURE_PLUGIN "' --input " + Quoted("clip.mov") + " --codec h264 --flatten --out " +
              Quoted("out/flat.mp4"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::unique_ptr<InputSource> input = OpenInputSource(Path("out/flat.mp4"), &error);
  ASSERT_TRUE(input) << error;
  EXPECT_FALSE(input->HasAlpha());
  Decoded d = DecodeAll(*input);
  ASSERT_EQ(d.pictures.size(), 3u);
  const Image& picture = d.pictures[0];
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) ASSERT_EQ(picture.rgba[i], 255) << i / 4;
  // Outside the disc the transparent picture was laid over black.
  EXPECT_LE(picture.Pixel(recipe.width - 2, recipe.height - 2)[0], 20);
}

TEST_F(VideoInputTest, ACameraIsReadThroughItsInputFormat) {
  ClipRecipe recipe;
  recipe.frames = 4;
  recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("camera.mov"), recipe, &error)) << error;
  // No camera on a test machine: the same path with a file's input format.
  std::unique_ptr<InputSource> camera = kyxhost::OpenCameraInput(Path("camera.mov"), &error, "mov");
  ASSERT_TRUE(camera) << error;
  EXPECT_EQ(camera->FrameCount(), -1);  // no end of its own
  EXPECT_EQ(camera->AudioFile(), "");
  Decoded d = DecodeAll(*camera);
  EXPECT_GE(d.pictures.size(), 1u);
  EXPECT_LE(d.pictures.size(), 4u);  // a slow reader may miss pictures, never get old ones twice
  for (std::size_t i = 1; i < d.seconds.size(); ++i) EXPECT_GT(d.seconds[i], d.seconds[i - 1]);

  EXPECT_FALSE(kyxhost::OpenCameraInput("/dev/no-such-camera", &error));
  EXPECT_EQ(error, "cannot open the camera /dev/no-such-camera: No such file or directory");
}

}  // namespace
