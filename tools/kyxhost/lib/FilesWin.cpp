#include "tools/kyxhost/lib/Files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <filesystem>

namespace kyxhost {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(std::filesystem::u8path(path).c_str(), wideMode.c_str());
}

// The C runtime's tmpfile() writes to the root of the drive, which a normal
// user may not; the user's temporary folder is used instead ("D": removed
// when closed).
std::FILE* OpenScratchFile() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"kyx", 0, name)) return nullptr;
  return _wfopen(name, L"w+bD");
}

// The C runtime's stat leaves the inode at 0 on Windows; the handle knows the
// file's index on its volume. Backup semantics let a folder be opened too.
bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  HANDLE handle = CreateFileW(std::filesystem::u8path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return false;
  identity->device = information.dwVolumeSerialNumber;
  identity->file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

int DescriptorOf(std::FILE* file) { return _fileno(file); }

int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }

bool RedirectDescriptor(int from, int onto) { return _dup2(from, onto) == 0; }

void CloseDescriptor(int descriptor) { _close(descriptor); }

}  // namespace kyxhost
