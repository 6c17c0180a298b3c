/*
 * Builds the candidate folder list once into a function-local static. The documents lookup is
 * tried only once, while the three environment folders are read again on any request made while
 * the list is still empty.
 */
#include "instrumentation/PerfFolders.h"

#include <cstdlib>

#include "instrumentation/PathAccess.h"

namespace kyx {
namespace {

struct FolderState {
  bool documentsLooked = false;
  bool documentsFound = false;
  std::string documents;
  std::vector<std::string> candidates;
};

FolderState& Folders() {
  static FolderState state;
  return state;
}

// "<sep>KyxFX<sep>", with "<sep>Documents" before it when `inDocuments`.
std::string KyxSubfolder(bool inDocuments) {
  const std::string sep(1, PathSeparator());
  // With '/', false gives "/KyxFX/" and true gives "/Documents/KyxFX/".
  return (inDocuments ? sep + "Documents" : std::string()) + sep + "KyxFX" + sep;
}

void AddEnvironmentFolder(std::vector<std::string>& list, const char* variable) {
  const char* value = std::getenv(variable);
  // Only an unset variable is skipped; an empty value still adds "/Documents/KyxFX/".
  if (value) list.push_back(std::string(value) + KyxSubfolder(true));
}

}  // namespace

const std::vector<std::string>& PerfFolderList() {
  FolderState& state = Folders();
  // Once anything has been added, the cached list is returned unchanged.
  if (!state.candidates.empty()) return state.candidates;
  if (!state.documentsLooked) {
    state.documentsLooked = true;
    state.documentsFound = LookUpDocumentsFolder(&state.documents);
  }
  if (state.documentsFound) state.candidates.push_back(state.documents + KyxSubfolder(false));
  AddEnvironmentFolder(state.candidates, "OneDrive");
  AddEnvironmentFolder(state.candidates, "USERPROFILE");
  AddEnvironmentFolder(state.candidates, "PUBLIC");
  return state.candidates;
}

// Returns a copy of the cached list.
std::vector<std::string> PerfFolderCandidates() { return PerfFolderList(); }

// Resets the list and the documents lookup together, so the next request rebuilds both.
void ResetPerfFolderState() { Folders() = FolderState(); }

}  // namespace kyx
