// Two properties of the web site directory that a page runs in, read from the web server's
// metabase under the hosting process's own identity: the default logon domain and the
// anonymous user's name.
#pragma once

#include "automation/BStr.h"
#include "automation/Variant.h"
#include "platform/Platform.h"

namespace vantry {

Variant siteDefaultDomain(const Platform& platform, const BStr& WebRoot);
Variant siteAnonymousUser(const Platform& platform, const BStr& WebRoot);

}  // namespace vantry
