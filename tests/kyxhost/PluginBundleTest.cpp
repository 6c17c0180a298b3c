// A plugin named by its macOS bundle folder is loaded from the executable the
// bundle names; tried on fixture bundle folders built in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ScratchFolderTest.h"
#include "tools/kyxhost/lib/PluginBundle.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace {

namespace fs = std::filesystem;
using kyxhost::PluginExecutablePath;

std::string Plist(const std::string& executable) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleIdentifier</key>\n  <string>com.example.Other</string>\n"
         "  <key>CFBundleExecutable</key>\n  <string>" + executable + "</string>\n"
         "</dict>\n</plist>\n";
}

class KyxhostPluginBundle : public kyxhost_test::ScratchFolderTest {
 protected:
  KyxhostPluginBundle() : ScratchFolderTest("kyxhost_bundle_") {}

  // Name.bundle/Contents with the given Info.plist text (none when empty).
  std::string MakeBundle(const std::string& name, const std::string& plist) {
    const fs::path contents = directory_ / (name + ".bundle") / "Contents";
    fs::create_directories(contents / "MacOS");
    if (!plist.empty()) std::ofstream(contents / "Info.plist") << plist;
    return (directory_ / (name + ".bundle")).string();
  }
};

TEST_F(KyxhostPluginBundle, FindsTheExecutableInsideTheBundle) {
  struct Case {
    const char* what;
    std::string plist;
    const char* suffix;    // appended to the bundle path
    const char* expected;  // below the bundle folder
  } cases[] = {
      {"named by Info.plist", Plist("Engine"), "", "/Contents/MacOS/Engine"},
      {"trailing slash", Plist("Engine"), "/", "/Contents/MacOS/Engine"},
      {"no Info.plist: the bundle's name", "", "", "/Contents/MacOS/Effect"},
      {"no CFBundleExecutable", "<plist><dict><key>CFBundleName</key><string>X</string></dict></plist>", "",
       "/Contents/MacOS/Effect"},
      {"a name that leaves MacOS", Plist("../../../evil"), "", "/Contents/MacOS/Effect"},
      {"an empty name", Plist("  "), "", "/Contents/MacOS/Effect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(directory_ / "Effect.bundle");
    const std::string bundle = MakeBundle("Effect", c.plist);
    EXPECT_EQ(PluginExecutablePath(bundle + c.suffix), bundle + c.expected);
  }
}

TEST_F(KyxhostPluginBundle, LeavesOtherPathsAlone) {
  for (const std::string path : {"/x/KyxMoonpearl.so", "C:/FFGL/KyxMoonpearl.dll", "/x/plain.bundles", "bundle"}) {
    EXPECT_EQ(PluginExecutablePath(path), path);
  }
}

// The whole road a Mac host takes, with the fixture plugin standing in for
// the bundle's executable.
TEST_F(KyxhostPluginBundle, LoadsAPluginThroughItsBundleFolder) {
  const std::string bundle = MakeBundle("Fixture", Plist("KyxhostFixture"));
  fs::copy_file(KYXHOST_FIXTURE_PLUGIN, bundle + "/Contents/MacOS/KyxhostFixture");
  std::string error;
  auto plugin = kyxhost::PluginLibrary::Load(bundle, &error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_EQ(plugin->Identity().uniqueId, "KxFx");
  EXPECT_EQ(plugin->Path(), bundle);
}

TEST_F(KyxhostPluginBundle, AMissingExecutableIsALoadError) {
  const std::string bundle = MakeBundle("Empty", Plist("Gone"));
  std::string error;
  EXPECT_FALSE(kyxhost::PluginLibrary::Load(bundle, &error));
  EXPECT_NE(error.find("cannot load plugin " + bundle), std::string::npos) << error;
}

}  // namespace
