// The program's arguments as UTF-8. On Windows main's argv is in the ANSI
// code page, so the arguments are taken from the wide command line instead.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace kyxhost
