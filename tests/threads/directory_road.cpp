/*
 * Looks up data sources through two ZelvanInfo objects and logs each answer that differs from the
 * expected one. The in-memory directory behind the second object builds its answers from the
 * server name: a client keeps the name given to SetServer, its list makes entry names from it, and
 * an entry turns its name into host, port and node number. directoryRoad gives each thread a
 * server name of its own, so an answer meant for another thread would show as a mismatch.
 */
#include "directory_road.h"

#include <memory>
#include <string>

#include "directory/ZelvanInfo.h"
#include "platform/InMemoryServices.h"

namespace vantry::threads {
namespace {

constexpr HResult kFailed = static_cast<HResult>(0x80004005);
constexpr int32_t kSources = 3;

// Data source n of server S is "S/n", its Ordo server "S/n.host", both ports 5000 + n and
// node number n: every answer says which server and entry it came from.
struct EntryService : Service {
    BStr entry;
    int16_t number = 0;
    HResult GetProperty(const BStr& name, Variant* value) override {
        if (name == u"Host") *value = Variant(entry + u".host");
        else if (name == u"Port") *value = Variant(int32_t(5000 + number));
        else if (name == u"NodeNumber") *value = Variant(number);
        else return kFailed;
        return 0;
    }
};

struct EntryList : ServiceList {
    BStr server;
    HResult Count(int32_t* count) override {
        *count = kSources;
        return 0;
    }
    HResult ItemName(int32_t position, int16_t* flag, BStr* name) override {
        // Positions count from 0 but names from 1: position 2 gives S/3, and position 3 fails.
        if (position < 0 || position >= kSources) return kFailed;
        *name = server + u"/" + ascii(std::to_string(position + 1));
        return 0;
    }
};

struct ServerClient : DirectoryClient {
    BStr server;
    HResult SetServer(const BStr& name) override {
        server = name;
        return 0;
    }
    HResult GetServiceList(const BStr&, std::shared_ptr<ServiceList>* list) override {
        auto entries = std::make_shared<EntryList>();
        entries->server = server;
        *list = entries;
        return 0;
    }
    HResult GetService(const BStr&, const BStr& entryName, std::shared_ptr<Service>* service) override {
        // The slash is part of the compared prefix, so zelvan-1 does not accept an entry of
        // zelvan-12.
        if (entryName.size() < 2 || entryName.compare(0, server.size() + 1, server + u"/") != 0) return kFailed;
        auto found = std::make_shared<EntryService>();
        found->entry = entryName;
        // Takes the last character as the number, which holds for one-digit entries: S/3 gives 3,
        // but S/10 would give 0.
        found->number = static_cast<int16_t>(entryName.back() - u'0');
        *service = found;
        return 0;
    }
};

std::shared_ptr<InProcessDirectoryClients> sharedClients() {
    // A local static is set up once even when threads arrive together, and Register has run before
    // any of them gets the registry.
    static const std::shared_ptr<InProcessDirectoryClients> clients = [] {
        auto registry = std::make_shared<InProcessDirectoryClients>();
        // Makes a new client on each call, since SetServer changes the client: a shared one would
        // mix the threads' servers.
        registry->Register(InProcessDirectoryClients::kDirectoryClientClass,
                           [] { return std::make_shared<ServerClient>(); });
        return registry;
    }();
    return clients;
}

}  // namespace

void directoryRoad(int thread, RoadLog& log) {
    log.road = "directory";
    {
        ZelvanInfo none;  // the default platform registers no directory client
        // The type is checked as well: the failure count is an I2, the real one below an I4.
        Variant count = none.NumDataSources(u"zelvan");
        log.expect(count.type() == VarType::I2 && count.asI2() == 0, "NumDataSources without a client");
        log.expectEq(toUtf8(none.OrdoServerName(1)), "", "OrdoServerName without a client");
        log.expectEq(toUtf8(none.TraskPort(1)), "0", "TraskPort without a client");
    }
    Platform platform = defaultPlatform();
    platform.directory = sharedClients();
    ZelvanInfo info(platform);
    const std::string server = "zelvan-" + std::to_string(thread);
    // This call alone is given the server name; the numbered lookups below take just n, so it
    // comes first.
    Variant count = info.NumDataSources(ascii(server));
    log.expect(count.type() == VarType::I4 && count.asI4() == kSources, "NumDataSources");
    for (int16_t n = 1; n <= kSources; ++n) {
        const std::string entry = server + "/" + std::to_string(n), port = std::to_string(5000 + n);
        log.expectEq(toUtf8(info.OrdoServerName(n)), entry, "OrdoServerName");
        log.expectEq(toUtf8(info.OrdoServer(n)), entry + ".host", "OrdoServer");
        log.expectEq(toUtf8(info.TraskPort(n)), port, "TraskPort");
        log.expectEq(toUtf8(info.SQLPort(n)), port, "SQLPort");
        log.expectEq(toUtf8(info.NodeNum(n)), std::to_string(n), "NodeNum");
    }
    log.expectEq(toUtf8(info.OrdoServerName(kSources + 1)), "", "OrdoServerName past the list");
    log.expectEq(toUtf8(info.TraskPort(kSources + 1)), "0", "TraskPort past the list");
    ++log.runs[log.road];
}

}  // namespace vantry::threads
