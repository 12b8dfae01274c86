/*
 * Each call writes the thread's own user and domain into the shared metabase, puts on its own
 * visitor and reads both back through a new DBInterface. The thread number is in each text, so an
 * answer meant for another thread fails the comparison.
 */
#include "web_site_road.h"

#include <string>

#include "core/DBInterface.h"

namespace vantry::threads {
namespace {

const BStr kRoot = u"IIS://LocalHost/W3SVC/1/Root";

// A value that is not a string gives its type number as text, so the mismatch shows what came
// instead.
std::string textOf(const Variant& value) {
    return value.type() == VarType::String ? toUtf8(value.asString())
                                           : "<type " + std::to_string(int(value.type())) + ">";
}

}  // namespace

void webSiteRoad(int thread, RoadLog& log, SharedSite& site) {
    log.road = "web site";
    const std::string number = std::to_string(thread);
    const BStr webRoot = ascii("/Site" + number), visitor = ascii("VISITOR" + number);
    // Thread 3 in round 2 writes IUSR_3_2, so an entry left from round 1 does not match.
    const std::string user = "IUSR_" + number + "_" + std::to_string(log.round);
    site.metabase->SetProperty(kRoot + webRoot, u"AnonymousUserName", ascii(user));
    site.metabase->SetProperty(kRoot + webRoot, u"DefaultLogonDomain", ascii("DOMAIN" + number));
    site.security->Impersonate(visitor);  // this thread's slot only

    Platform platform = defaultPlatform();
    platform.metabase = site.metabase;
    platform.security = site.security;
    DBInterface db(platform);
    log.expectEq(textOf(db.AnonymousUser(webRoot)), user, "AnonymousUser");
    log.expectEq(textOf(db.DefaultDomain(webRoot)), "DOMAIN" + number, "DefaultDomain");
    log.expectEq(textOf(db.AnonymousUser(webRoot + u"/Nowhere")), "%Oops", "AnonymousUser of no site");
    // Checked after the three reads, since the visitor must still be in place once they are done.
    auto current = site.security->CurrentImpersonation();
    log.expect(current && *current == visitor, "the visitor was not put back");
    ++log.runs[log.road];
}

}  // namespace vantry::threads
