/*
 * Returns main's own argv as strings, with no conversion.
 */
#include "tools/kyxhost/lib/CommandLine.h"

namespace kyxhost {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace kyxhost
