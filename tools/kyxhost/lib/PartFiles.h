// A bake writes its output under a hidden name beside the final one,
// ".NAME.kyxhost-PID.part", and renames it when complete. A bake that was
// killed outright leaves that file behind; the next bake into the folder
// removes the ones whose process is gone, and nothing else.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

// The part file name for `finalName` (a file name, no folder) written by
// process `processId`.
std::string PartFileName(const std::string& finalName, long processId);

// Whether `fileName` is exactly such a name for a clip or PNG file; then
// *processId is the process that wrote it.
bool ParsePartFileName(const std::string& fileName, long* processId);

// Removes from `folder` the regular files named by ParsePartFileName whose
// process is no longer running; returns their names.
std::vector<std::string> RemoveStalePartFiles(const std::string& folder);

}  // namespace kyxhost
