// This process's id, and whether another one is still running.
#pragma once

namespace kyxhost {

long CurrentProcessId();
// True when a process of that id runs (or may: one we cannot look at counts
// as running).
bool ProcessIsRunning(long id);

}  // namespace kyxhost
