// Ctrl-C, a kill or a closed terminal asks a long command to stop. Instead
// of dying on the spot the process remembers the request; the command stops
// between frames, removes what it had begun to write and exits with the
// shell's status for the signal. A file-size limit makes writes fail (as on
// a full disk) instead of ending the process.
#pragma once

#include <string>

namespace kyxhost {

// Catches the requests from here on. A signal the process was started
// ignoring (nohup, a background job) stays ignored. A second request ends the
// process at once, after removing the file named by RemoveOnForcedExit.
void CatchInterruptions();

// The file a forced end removes first: the part file a clip is being written
// into. Empty: none. Called from the thread that makes and renames the file.
void RemoveOnForcedExit(const std::string& path);

// A write to a closed pipe (standard output read by a program that quit)
// fails with an error the command reports, instead of ending the process.
void IgnoreBrokenPipes();

// 0 while nothing asked to stop; otherwise the exit status that reports the
// request: 130 for an interrupt (Ctrl-C), 143 for terminate, 129 for hang-up.
int InterruptionExitStatus();

}  // namespace kyxhost
