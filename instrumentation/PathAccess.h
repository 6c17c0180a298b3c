// File-system access for the performance log. Folder strings are 8-bit
// (UTF-8 where the platform has a choice); on Windows they are widened so
// that folders outside the ANSI code page still work.
#pragma once

#include <cstdio>
#include <string>

namespace kyx {

// True when the status of a file or folder at `path` can be read.
bool PathExists(const std::string& path);

// Opens `path` for appending without text translation ("ab"); null on failure.
std::FILE* OpenForAppend(const std::string& path);

// The platform's path separator: '\\' on Windows, '/' elsewhere.
char PathSeparator();

// The user's documents folder: on Windows through the shell library, loaded
// only here so the plugin does not depend on it being present; elsewhere
// XDG_DOCUMENTS_DIR when set (an empty value counts as unset, as elsewhere in
// the XDG conventions), else $HOME/Documents. False when there is none.
bool LookUpDocumentsFolder(std::string* folder);

}  // namespace kyx
