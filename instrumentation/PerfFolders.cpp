#include "instrumentation/PerfFolders.h"

#include <cstdlib>

#include "instrumentation/PathAccess.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace kyx {
namespace {

#ifdef _WIN32
constexpr const char* kKyxSubfolder = "\\KyxFX\\";
constexpr const char* kDocumentsKyxSubfolder = "\\Documents\\KyxFX\\";
#else
constexpr const char* kKyxSubfolder = "/KyxFX/";
constexpr const char* kDocumentsKyxSubfolder = "/Documents/KyxFX/";
#endif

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

#ifdef _WIN32
// The shell library is loaded only here, so the plugin does not depend on it
// being present.
bool LookUpDocumentsFolder(std::string* folder) {
  using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  constexpr int kPersonalDocuments = 5;
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (!shell) return false;
  bool found = false;
  auto getFolderPath =
      reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  if (getFolderPath) {
    wchar_t buffer[260] = {};
    if (SUCCEEDED(getFolderPath(nullptr, kPersonalDocuments, nullptr, 0, buffer))) {
      *folder = Utf8FromWide(buffer);
      found = !folder->empty();
    }
  }
  FreeLibrary(shell);
  return found;
}
#else
// XDG_DOCUMENTS_DIR when set (an empty value counts as unset, as elsewhere in
// the XDG conventions), else $HOME/Documents.
bool LookUpDocumentsFolder(std::string* folder) {
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  if (xdg && *xdg) {
    *folder = xdg;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home && *home) {
    *folder = std::string(home) + "/Documents";
    return true;
  }
  return false;
}
#endif

void AddEnvironmentFolder(std::vector<std::string>& list, const char* variable) {
  const char* value = std::getenv(variable);
  if (value) list.push_back(std::string(value) + kDocumentsKyxSubfolder);
}

}  // namespace

const std::vector<std::string>& PerfFolderList() {
  FolderState& state = Folders();
  if (!state.candidates.empty()) return state.candidates;
  if (!state.documentsLooked) {
    state.documentsLooked = true;
    state.documentsFound = LookUpDocumentsFolder(&state.documents);
  }
  if (state.documentsFound) state.candidates.push_back(state.documents + kKyxSubfolder);
  AddEnvironmentFolder(state.candidates, "OneDrive");
  AddEnvironmentFolder(state.candidates, "USERPROFILE");
  AddEnvironmentFolder(state.candidates, "PUBLIC");
  return state.candidates;
}

std::vector<std::string> PerfFolderCandidates() { return PerfFolderList(); }

void ResetPerfFolderState() { Folders() = FolderState(); }

}  // namespace kyx
