// A scratch folder per test and a way to run the kyxhost program in it.
#pragma once

#include <sstream>
#include <string>

#include "support/ScratchFolderTest.h"

namespace kyxhost_test {

// Standard error without the lines the plugin logged.
inline std::string OwnLines(const std::string& err) {
  std::istringstream lines(err);
  std::string line, own;
  while (std::getline(lines, line))
    if (line.rfind("plugin log:", 0) != 0) own += line + "\n";
  return own;
}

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
