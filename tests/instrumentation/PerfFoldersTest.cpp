// Candidate folders of the performance log on a system without the Windows
// shell lookup: documents folder from XDG_DOCUMENTS_DIR or $HOME, then
// OneDrive, USERPROFILE and PUBLIC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchEnvironment.h"
#include "instrumentation/PerfFolders.h"
#include "instrumentation/TestHooks.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;  // unset unless listed

// Every variable the candidate list reads. Each case unsets all of them first, so nothing leaks in
// from the machine or from an earlier case.
const char* const kSources[] = {"XDG_DOCUMENTS_DIR", "HOME", "OneDrive", "USERPROFILE", "PUBLIC"};

class PerfFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSources) env_.Unset(name);
    // The candidate list is kept process-wide once built, so it is cleared here before any
    // request.
    kyx::testhooks::ResetPerfProcessState();
  }
  void TearDown() override { kyx::testhooks::ResetPerfProcessState(); }

  void Apply(const Env& values) {
    // Sets only the listed variables; all others stay unset, as SetUp or the loop left them.
    for (const auto& [name, value] : values) env_.Set(name, value);
  }

  kyxtest::EnvironmentGuard env_;
};

struct CandidateCase {
  const char* what;
  Env env;
  // Folders in order, each being a source followed by Documents/KyxFX/ with a trailing separator.
  // The list is empty when no source is set.
  std::vector<std::string> expected;
};

TEST_F(PerfFoldersTest, CandidatesFollowTheSourcesInOrder) {
  const CandidateCase cases[] = {
      {"HOME only", {{"HOME", "/h"}}, {"/h/Documents/KyxFX/"}},
      {"XDG_DOCUMENTS_DIR wins over HOME",
       {{"HOME", "/h"}, {"XDG_DOCUMENTS_DIR", "/x/Docs"}},
       {"/x/Docs/KyxFX/"}},
      {"empty XDG_DOCUMENTS_DIR counts as unset",
       {{"HOME", "/h"}, {"XDG_DOCUMENTS_DIR", ""}},
       {"/h/Documents/KyxFX/"}},
      {"all sources, fixed order",
       {{"PUBLIC", "/p"}, {"USERPROFILE", "/u"}, {"OneDrive", "/o"}, {"HOME", "/h"}},
       {"/h/Documents/KyxFX/", "/o/Documents/KyxFX/", "/u/Documents/KyxFX/", "/p/Documents/KyxFX/"}},
      {"no documents folder", {{"USERPROFILE", "/u"}, {"PUBLIC", "/p"}},
       {"/u/Documents/KyxFX/", "/p/Documents/KyxFX/"}},
      {"duplicates stay", {{"OneDrive", "/same"}, {"USERPROFILE", "/same"}},
       {"/same/Documents/KyxFX/", "/same/Documents/KyxFX/"}},
      {"no source at all", {}, {}},
  };
  for (const CandidateCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : kSources) env_.Unset(name);
    Apply(c.env);
    // Reset after Apply, since the list built for the previous case would otherwise be returned
    // unchanged.
    kyx::testhooks::ResetPerfProcessState();
    EXPECT_EQ(kyx::PerfFolderCandidates(), c.expected);
  }
}

TEST_F(PerfFoldersTest, ListIsKeptOnceBuilt) {
  Apply({{"HOME", "/h"}});
  const std::vector<std::string> first = kyx::PerfFolderCandidates();
  // Changing HOME and adding PUBLIC after the first request must not change the answer.
  Apply({{"PUBLIC", "/p"}, {"HOME", "/elsewhere"}});
  EXPECT_EQ(kyx::PerfFolderCandidates(), first);
}

TEST_F(PerfFoldersTest, EmptyListRetriesEnvironmentButNotDocumentsFolder) {
  EXPECT_TRUE(kyx::PerfFolderCandidates().empty());
  // The documents folder was looked up (and missing) at the first request;
  // only the environment-based folders are looked at again.
  Apply({{"HOME", "/h"}, {"PUBLIC", "/p"}});
  // HOME is set now, but the documents folder derived from it was settled as missing at the first
  // request. Only PUBLIC's folder appears.
  EXPECT_EQ(kyx::PerfFolderCandidates(), std::vector<std::string>{"/p/Documents/KyxFX/"});
}

}  // namespace
