// CPU time used so far by the whole process, every thread counted (a software
// GL renderer's worker threads included).
#pragma once

namespace kyxhost {

double ProcessCpuMilliseconds();

}  // namespace kyxhost
