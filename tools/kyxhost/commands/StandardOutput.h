// The end of a command's standard output. Writes to a closed pipe fail with
// an error instead of ending the process (IgnoreBrokenPipes); the command
// then says so, after the work is done, and exits with an error.
#pragma once

namespace kyxhost {

// Flushes standard output; false, with one line on standard error, when
// anything written to it was lost.
bool FlushStandardOutput();

}  // namespace kyxhost
