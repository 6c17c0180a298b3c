// Thread-safe conversion of a wall-clock time to the local calendar time.
#pragma once

#include <ctime>

namespace kyx {

bool ToLocalTime(std::time_t wallTime, std::tm* local);

}  // namespace kyx
