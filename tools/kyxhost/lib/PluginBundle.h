// A plugin named by its macOS bundle folder (Name.bundle) is loaded from the
// executable inside it, as a Mac host does.
#pragma once

#include <string>

namespace kyxhost {

// For a path ending in ".bundle" (a trailing '/' allowed): the executable the
// bundle's Contents/Info.plist names as CFBundleExecutable, in
// Contents/MacOS; when the property list is missing or names no plain file
// name, Contents/MacOS/<bundle name without .bundle>. Any other path is
// answered unchanged.
std::string PluginExecutablePath(const std::string& path);

// CFBundleExecutable's value in the text of an XML property list; empty when
// there is none.
std::string BundleExecutableName(const std::string& plistText);

}  // namespace kyxhost
