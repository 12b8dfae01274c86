// ZelvanInfo objects on a thread: one on the default platform (no directory client in this
// process, so every member gives its failure result) and one whose client class comes from a
// registry that all threads share, as a process's class registry is.
#pragma once

#include "road_log.h"

namespace vantry::threads {

void directoryRoad(int thread, RoadLog& log);

}  // namespace vantry::threads
