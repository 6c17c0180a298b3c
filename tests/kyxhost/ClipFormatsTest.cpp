// The clip formats as commands see them without FFmpeg, and the names of
// the part files bakes write under.
#include <gtest/gtest.h>

#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/PartFiles.h"

namespace {

using kyxhost::ClipCodec;
using kyxhost::ClipContainer;

// Codecs are found by whole, exact name only, so an uppercase, shortened or empty name finds no
// codec.
TEST(ClipFormatsTest, CodecsSayWhetherTheyCarryAlphaAndWhichSizesTheyTake) {
  struct Case {
    const char* name;
    bool alpha;
    int blockSize;
  };
  for (const Case& c : {Case{"hap_alpha", true, 4}, Case{"prores_4444", true, 1}, Case{"h264", false, 2}}) {
    SCOPED_TRACE(c.name);
    const ClipCodec* codec = kyxhost::FindClipCodec(c.name);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->alpha, c.alpha);
    EXPECT_EQ(codec->blockSize, c.blockSize);
  }
  for (const char* other : {"", "vp9", "HAP_ALPHA", "hap"}) EXPECT_EQ(kyxhost::FindClipCodec(other), nullptr) << other;
  EXPECT_EQ(kyxhost::ClipCodecNames(), "hap_alpha, prores_4444 or h264");
  // With true, the list keeps only the codecs that carry alpha, joined the same way.
  EXPECT_EQ(kyxhost::ClipCodecNames(true), "hap_alpha or prores_4444");
}

TEST(ClipFormatsTest, ContainersAreFoundByExtensionInAnyCase) {
  struct Case {
    const char* path;
    const char* defaultCodec;  // null: no clip
  };
  // Only the final extension decides, in any case: a trailing slash, an unknown extension, a name
  // with no dot, or .mov followed by .png all give no container.
  const Case cases[] = {
      {"out/a.mov", "hap_alpha"}, {"A.MOV", "hap_alpha"}, {"b.mp4", "h264"},   {"dir.v2/c.Mkv", "prores_4444"},
      {"a.mov/", nullptr},         {"a.avi", nullptr},     {"mov", nullptr},   {"a.mov.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ClipContainer* container = kyxhost::FindClipContainer(c.path);
    EXPECT_EQ(kyxhost::IsClipPath(c.path), c.defaultCodec != nullptr);
    if (!c.defaultCodec) {
      EXPECT_EQ(container, nullptr);
      continue;
    }
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(container->defaultCodec, c.defaultCodec);
  }
  EXPECT_EQ(kyxhost::ClipExtensionNames(), ".mov, .mp4 or .mkv");
}

TEST(ClipFormatsTest, PartFileNamesAreReadBackOnlyWhenExactlyOurs) {
  // A part file name is a dot, the target name, .kyxhost-, the decimal process id and .part, e.g.
  // clip.mov with id 4321 gives .clip.mov.kyxhost-4321.part.
  EXPECT_EQ(kyxhost::PartFileName("clip.mov", 4321), ".clip.mov.kyxhost-4321.part");
  struct Case {
    const char* name;
    long processId;  // 0: not ours
  };
  // The target may be any name kyxhost bakes, in any case, and may itself contain .kyxhost-;
  // leading zeros, a sign, an empty id, ten digits, trailing text or a missing leading dot are all
  // rejected.
  const Case cases[] = {
      {".clip.mov.kyxhost-4321.part", 4321},
      {".Still.PNG.kyxhost-7.part", 7},
      {".a.kyxhost-b.mkv.kyxhost-12.part", 12},
      {"clip.mov.kyxhost-4321.part", 0},     // not hidden
      {".clip.mov.kyxhost-4321.part~", 0},
      {".clip.avi.kyxhost-4321.part", 0},    // not a name kyxhost bakes
      {".clip.mov.kyxhost-04321.part", 0},
      {".clip.mov.kyxhost--4321.part", 0},
      {".clip.mov.kyxhost-.part", 0},
      {".clip.mov.kyxhost-1234567890.part", 0},  // longer than a process id
      {".clip.mov-4321.part", 0},
      {"..kyxhost-4321.part", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 0 means the expected 0 for a rejected name holds whether the parser leaves the
    // value alone or zeroes it.
    long processId = 0;
    EXPECT_EQ(kyxhost::ParsePartFileName(c.name, &processId), c.processId != 0);
    EXPECT_EQ(processId, c.processId);
  }
}

}  // namespace
