// The folders that may hold the performance log's switch file and log, in
// the order they are tried.
#pragma once

#include <string>
#include <vector>

namespace kyx {

// The documents folder's KyxFX subfolder, then <OneDrive>, <USERPROFILE> and
// <PUBLIC> each followed by Documents/KyxFX; every entry ends in the path
// separator. A folder whose source is unavailable is left out; duplicates
// stay. Built on the first request and kept for the process; while it is
// empty, every request looks at the three environment variables again (the
// documents folder is looked up only once).
std::vector<std::string> PerfFolderCandidates();

// The same list without a copy, for the switch scan.
const std::vector<std::string>& PerfFolderList();

// Test hook support: forgets the list and the documents folder.
void ResetPerfFolderState();

}  // namespace kyx
