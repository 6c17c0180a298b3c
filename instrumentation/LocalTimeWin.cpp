/*
 * Windows form: localtime_s returns zero on success.
 */
#include "instrumentation/LocalTime.h"

namespace kyx {

bool ToLocalTime(std::time_t wallTime, std::tm* local) { return localtime_s(local, &wallTime) == 0; }

}  // namespace kyx
