// A scratch folder per test and a way to run the kyxhost program in it.
#pragma once

#include <string>

#include "support/OwnLines.h"
#include "support/ScratchFolderTest.h"

namespace kyxhost_test {

class MediaTest : public ScratchFolderTest {
 protected:
  MediaTest() : ScratchFolderTest("kyxhost_media_") {}

  void SetUp() override {
    ScratchFolderTest::SetUp();
    std::filesystem::create_directories(directory_ / "out");
  }

  // `shell` runs first in the same shell, e.g. "ulimit -f 40;".
  ProcessResult Kyxhost(const std::string& arguments, const std::string& shell = "") const {
    return Run(shell + " '" KYXHOST_EXECUTABLE "' " + arguments);
  }

  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
};

}  // namespace kyxhost_test
