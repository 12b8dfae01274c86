// The web site identity members on many threads, over one metabase and one impersonation
// service for the whole process, as a web server has them: each thread serves its own
// visitor and its own site, and rewrites its site's entry while the others read theirs.
#pragma once

#include <memory>

#include "platform/InMemoryServices.h"
#include "road_log.h"

namespace vantry::threads {

struct SharedSite {
    std::shared_ptr<InMemoryMetabase> metabase = std::make_shared<InMemoryMetabase>();
    std::shared_ptr<ThreadImpersonation> security = std::make_shared<ThreadImpersonation>();
};

void webSiteRoad(int thread, RoadLog& log, SharedSite& site);

}  // namespace vantry::threads
