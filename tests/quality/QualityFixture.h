// What the clip-based tests share: the reference, made once per process by
// the first test that needs it, a scratch folder and kyxhost. With
// KYX_QUALITY_KEEP=DIR the frames a test renders, the reference masks, the
// plate and the scored area are kept in DIR to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/ScratchFolderTest.h"
#include "tests/quality/QualityRun.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace kyx_quality {

class QualityTest : public kyxhost_test::ScratchFolderTest {
 protected:
  QualityTest() : ScratchFolderTest("kyx_quality_") {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    if (!Shared() && SharedError().empty()) MakeShared();
    ASSERT_TRUE(Shared()) << SharedError();
  }

  const QualityReference& Reference() const { return *Shared(); }

  // A folder for frames named `name`: in KYX_QUALITY_KEEP when set (emptied
  // first), else in the scratch folder.
  std::string FramesFolder(const std::string& name) const {
    const std::filesystem::path folder =
        KeepFolder() ? std::filesystem::path(KeepFolder()) / name : directory_ / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
  }

  kyxhost_test::ProcessResult Kyxhost(const std::string& arguments) const {
    return Run("'" KYXHOST_EXECUTABLE "' " + arguments);
  }

 private:
  static void MakeShared() {
    auto made = std::make_unique<QualityReference>();
    std::string error;
    if (!MakeQualityReference(ReferenceSettings{}, made.get(), &error)) {
      SharedError() = error + " (scripts/install-deps.sh installs opencv-doc, which carries the clip)";
      return;
    }
    if (const char* keep = KeepFolder()) {
      const std::string masks = std::string(keep) + "/reference";
      std::filesystem::create_directories(masks);
      if (!WriteMaskFrames(masks, made->masks, &error) ||
          !kyxhost::WritePng(std::string(keep) + "/plate.png", made->plate, &error) ||
          !kyxhost::WritePng(std::string(keep) + "/scored_area.png", MaskPicture(made->scoredArea), &error)) {
        SharedError() = error;
        return;
      }
    }
    Shared() = std::move(made);
  }
  static const char* KeepFolder() {
    const char* keep = std::getenv("KYX_QUALITY_KEEP");
    return keep && *keep ? keep : nullptr;
  }
  static std::unique_ptr<QualityReference>& Shared() {
    static std::unique_ptr<QualityReference> reference;
    return reference;
  }
  static std::string& SharedError() {
    static std::string error;
    return error;
  }
};

}  // namespace kyx_quality
