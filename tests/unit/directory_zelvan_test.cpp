/*
 * Runs ZelvanInfo against a scripted directory that logs its calls, so a test can check both the
 * answer and the sequence of directory calls behind it. The fixture registers a factory that
 * builds a FakeClient; the client, its lists and its services all work on one shared
 * FakeDirectory, which holds the log, the failures to inject and the data. NumDataSources stores
 * the server name that the per-index members send later, so a test that cares about the name calls
 * it first. Failures come back in band, as fixed texts or a zero of another Variant type, and the
 * tests tell these from real answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "directory/ZelvanInfo.h"
#include "platform/InMemoryServices.h"

namespace vantry {
namespace {

using ::testing::ElementsAre;

const BStr kDataSources = u"{79f2969d-5113-11d3-9ba4-00e02905d02b}";
const BStr kSql = u"{79f29695-5113-11d3-9ba4-00e02905d02b}";
constexpr HResult kFail = static_cast<HResult>(0x80004005);  // E_FAIL

std::string u8(const BStr& text) { return toUtf8(text); }
// Shortens the two known service types so that the expected logs stay readable. Any other type is
// logged as its own text, so a wrong one shows up in the failed comparison.
std::string type(const BStr& serviceType) {
    return serviceType == kDataSources ? "DS" : serviceType == kSql ? "SQL" : u8(serviceType);
}

// A directory client that records every call and answers from its lists; `failing` names
// the calls (as recorded, without arguments) that report a failure status.
struct FakeDirectory {
    std::vector<std::string> calls;
    std::set<std::string> failing;
    std::map<BStr, std::vector<BStr>> lists;                      // service type -> entry names
    std::map<BStr, std::map<BStr, Variant>> properties;           // entry name -> properties
    long liveObjects = 0;                                          // lists and services not released

    bool fails(const std::string& call) const { return failing.count(call) != 0; }
};

// Counts an object in liveObjects for as long as it exists. A list or service that ZelvanInfo kept
// after returning would leave the count above 0. The directory is held by reference and must
// outlive the object.
struct Tracked {
    explicit Tracked(FakeDirectory& d) : directory(d) { ++directory.liveObjects; }
    ~Tracked() { --directory.liveObjects; }
    FakeDirectory& directory;
};

struct FakeService : Service, Tracked {
    FakeService(FakeDirectory& d, BStr entryName) : Tracked(d), entry(std::move(entryName)) {}
    HResult GetProperty(const BStr& name, Variant* value) override {
        // Logged before the failure check, so a call that is made to fail still appears in the
        // log.
        directory.calls.push_back("GetProperty " + u8(name));
        if (directory.fails("GetProperty")) return kFail;
        // The index operator adds an empty map for an entry without properties, so the lookup
        // below ends in kFail and not in an exception.
        auto& props = directory.properties[entry];
        auto found = props.find(name);
        // A missing property is a failure status and leaves the caller's value untouched; a
        // property that exists but holds Null is returned with success.
        if (found == props.end()) return kFail;
        *value = found->second;
        return 0;
    }
    BStr entry;
};

struct FakeList : ServiceList, Tracked {
    // The list takes its own copy of the names, so changing the directory's lists later does not
    // alter a list already handed out.
    FakeList(FakeDirectory& d, std::vector<BStr> listed) : Tracked(d), names(std::move(listed)) {}
    HResult Count(int32_t* count) override {
        directory.calls.push_back("Count");
        if (directory.fails("Count")) return kFail;
        *count = static_cast<int32_t>(names.size());
        return 0;
    }
    HResult ItemName(int32_t position, int16_t* flag, BStr* name) override {
        directory.calls.push_back("ItemName " + std::to_string(position) + " " + std::to_string(*flag));
        // Positions count from 0: with two names, 0 and 1 are answered, while -1 and 2 give kFail.
        // The size is cast to a signed type so that the comparison with position stays signed.
        if (directory.fails("ItemName") || position < 0 || position >= int32_t(names.size()))
            return kFail;
        *name = names[static_cast<size_t>(position)];
        return 0;
    }
    std::vector<BStr> names;
};

struct FakeClient : DirectoryClient {
    explicit FakeClient(std::shared_ptr<FakeDirectory> d) : directory(std::move(d)) {}
    // The name is recorded but selects nothing: the same lists are served whatever server was set.
    // Tests of the server name therefore look at the log.
    HResult SetServer(const BStr& server) override {
        directory->calls.push_back("SetServer " + u8(server));
        return directory->fails("SetServer") ? kFail : 0;
    }
    HResult GetServiceList(const BStr& serviceType, std::shared_ptr<ServiceList>* list) override {
        directory->calls.push_back("GetServiceList " + type(serviceType));
        if (directory->fails("GetServiceList")) return kFail;
        *list = std::make_shared<FakeList>(*directory, directory->lists[serviceType]);
        // A service type without a list gives an empty list and success, so its count is 0 and no
        // failure is reported.
        return 0;
    }
    HResult GetService(const BStr& serviceType, const BStr& entryName,
                       std::shared_ptr<Service>* service) override {
        directory->calls.push_back("GetService " + type(serviceType) + " " + u8(entryName));
        if (directory->fails("GetService")) return kFail;
        *service = std::make_shared<FakeService>(*directory, entryName);
        // Succeeds for an entry name the directory does not know; the failure then appears at
        // GetProperty.
        return 0;
    }
    std::shared_ptr<FakeDirectory> directory;
};

struct ZelvanFixture : ::testing::Test {
    std::shared_ptr<FakeDirectory> directory = std::make_shared<FakeDirectory>();
    std::shared_ptr<InProcessDirectoryClients> clients = std::make_shared<InProcessDirectoryClients>();

    // The two lists differ in order on purpose for the index tests: index 1 is PLANT1 among the
    // data sources but SQLONLY in the SQL list. Ports come both as a number and as text, and
    // PLANT2 has a Null node number, to cover the conversions to text.
    ZelvanFixture() {
        directory->lists[kDataSources] = {u"PLANT1", u"PLANT2"};
        directory->lists[kSql] = {u"SQLONLY", u"PLANT1"};
        directory->properties[u"PLANT1"] = {{u"Host", u"ordo1"}, {u"Port", int32_t(5001)},
                                            {u"NodeNumber", int16_t(3)}};
        directory->properties[u"PLANT2"] = {{u"Host", u"ordo2"}, {u"Port", u"5002"},
                                            {u"NodeNumber", Variant::null()}};
        directory->properties[u"SQLONLY"] = {{u"Port", int32_t(1433)}};
        // The factory holds its own shared pointer to the directory, and each client it builds
        // writes to the same log the test reads.
        clients->Register(InProcessDirectoryClients::kDirectoryClientClass,
                          [d = directory] { return std::make_shared<FakeClient>(d); });
    }
    Platform platform() const {
        Platform p;
        p.directory = clients;
        return p;
    }
};

TEST_F(ZelvanFixture, NumDataSourcesCountsTheDataSourceListAsI4) {
    ZelvanInfo info(platform());
    Variant count = info.NumDataSources(u"ZSERVER");
    EXPECT_EQ(count.type(), VarType::I4);
    EXPECT_EQ(count, Variant(int32_t(2)));
    EXPECT_THAT(directory->calls, ElementsAre("SetServer ZSERVER", "GetServiceList DS", "Count"));
    EXPECT_EQ(directory->liveObjects, 0);
}

// A failure at any of the three steps gives an I2 zero, whereas a real count is I4, so the type
// tells a failed call from an empty directory. The server name is kept even when SetServer itself
// failed.
TEST_F(ZelvanFixture, NumDataSourcesFailureIsI2ZeroAndKeepsTheServerName) {
    for (const char* failing : {"SetServer", "GetServiceList", "Count"}) {
        SCOPED_TRACE(failing);
        directory->failing = {failing};
        ZelvanInfo info(platform());
        Variant count = info.NumDataSources(u"LOST");
        EXPECT_EQ(count.type(), VarType::I2);
        EXPECT_EQ(count, Variant(int16_t(0)));
        directory->failing.clear();
        // Emptied so that the front of the log is the first call made by OrdoServerName.
        directory->calls.clear();
        EXPECT_EQ(info.OrdoServerName(1), u"PLANT1");
        EXPECT_EQ(directory->calls.front(), "SetServer LOST");
    }
}

TEST_F(ZelvanFixture, PerIndexMembersBeforeNumDataSourcesUseAnEmptyServer) {
    ZelvanInfo info(platform());
    EXPECT_EQ(info.OrdoServer(1), u"ordo1");
    EXPECT_THAT(directory->calls, ElementsAre("SetServer ", "GetServiceList DS", "ItemName 0 -1",
                                              "GetService DS PLANT1", "GetProperty Host"));
}

// One object serves all the cases. The expected log begins with SetServer each time, so every call
// walks the whole path again and depends on no list or service left from the call before.
TEST_F(ZelvanFixture, EachMemberAsksForItsServiceAndProperty) {
    struct Case {
        const char* member;
        BStr (ZelvanInfo::*call)(int16_t);
        int16_t ndx;
        BStr answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"OrdoServerName", &ZelvanInfo::OrdoServerName, 2, u"PLANT2",
         {"SetServer Z", "GetServiceList DS", "ItemName 1 -1"}},
        {"OrdoServer", &ZelvanInfo::OrdoServer, 2, u"ordo2",
         {"SetServer Z", "GetServiceList DS", "ItemName 1 -1", "GetService DS PLANT2", "GetProperty Host"}},
        {"TraskPort numeric", &ZelvanInfo::TraskPort, 1, u"5001",
         {"SetServer Z", "GetServiceList DS", "ItemName 0 -1", "GetService DS PLANT1", "GetProperty Port"}},
        {"TraskPort text", &ZelvanInfo::TraskPort, 2, u"5002",
         {"SetServer Z", "GetServiceList DS", "ItemName 1 -1", "GetService DS PLANT2", "GetProperty Port"}},
        {"SQLPort counts in the SQL list", &ZelvanInfo::SQLPort, 1, u"1433",
         {"SetServer Z", "GetServiceList SQL", "ItemName 0 -1", "GetService SQL SQLONLY", "GetProperty Port"}},
        {"NodeNum", &ZelvanInfo::NodeNum, 1, u"3",
         {"SetServer Z", "GetServiceList DS", "ItemName 0 -1", "GetService DS PLANT1", "GetProperty NodeNumber"}},
    };
    ZelvanInfo info(platform());
    info.NumDataSources(u"Z");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        directory->calls.clear();
        // Calls through the pointer to member. For SQLPort with index 1 this asks the SQL list for
        // position 0, gets SQLONLY and reads its port, 1433; the data source list would have led
        // to PLANT1 and 5001.
        EXPECT_EQ((info.*c.call)(c.ndx), c.answer);
        EXPECT_EQ(directory->calls, c.calls);
        EXPECT_EQ(directory->liveObjects, 0);  // nothing held between calls
    }
}

// Members that answer a name or host fail with empty text, those that answer a number fail with
// "0". Each member is tried with a failure at each of the five steps.
TEST_F(ZelvanFixture, FailuresGiveTheFixedResults) {
    struct Member {
        const char* name;
        BStr (ZelvanInfo::*call)(int16_t);
        BStr failure;
    };
    const Member members[] = {
        {"OrdoServerName", &ZelvanInfo::OrdoServerName, u""}, {"OrdoServer", &ZelvanInfo::OrdoServer, u""},
        {"TraskPort", &ZelvanInfo::TraskPort, u"0"},           {"SQLPort", &ZelvanInfo::SQLPort, u"0"},
        {"NodeNum", &ZelvanInfo::NodeNum, u"0"},
    };
    const char* steps[] = {"SetServer", "GetServiceList", "ItemName", "GetService", "GetProperty"};
    ZelvanInfo info(platform());
    info.NumDataSources(u"Z");
    for (const auto& m : members) {
        for (const char* step : steps) {
            SCOPED_TRACE(std::string(m.name) + " failing at " + step);
            directory->failing = {step};
            // OrdoServerName is finished once ItemName has answered, so a failure set for
            // GetService or GetProperty does not touch it and it still returns PLANT1. The other
            // members go through all five steps.
            const bool reached = m.call != &ZelvanInfo::OrdoServerName ||
                                 std::string(step) == "SetServer" || std::string(step) == "GetServiceList" ||
                                 std::string(step) == "ItemName";
            EXPECT_EQ((info.*m.call)(1), reached ? m.failure : u"PLANT1");
        }
        // Without this the last injected failure would still be active, and the two index checks
        // below would pass for the wrong reason.
        directory->failing.clear();
        SCOPED_TRACE(m.name);
        EXPECT_EQ((info.*m.call)(0), m.failure);    // position -1
        EXPECT_EQ((info.*m.call)(3), m.failure);    // past the end of the list
        EXPECT_EQ(directory->liveObjects, 0);
    }
}

// The index goes to the directory less 1, without a range check. The fake logs the position before
// it rejects it, so the log shows what was passed on.
TEST_F(ZelvanFixture, IndexIsPassedOnUnchecked) {
    ZelvanInfo info(platform());
    for (int16_t ndx : {int16_t(0), int16_t(3), int16_t(-32768), int16_t(32767)}) {
        directory->calls.clear();
        info.OrdoServerName(ndx);
        // The subtraction is done in 32 bits: -32768 becomes -32769, which a 16-bit position could
        // not hold.
        EXPECT_EQ(directory->calls.back(), "ItemName " + std::to_string(int32_t(ndx) - 1) + " -1");
    }
}

TEST_F(ZelvanFixture, NullPropertyFailsAndEmptyGivesEmptyText) {
    ZelvanInfo info(platform());
    EXPECT_EQ(info.NodeNum(2), u"0");  // Null has no text
    // A default Variant is Empty, which converts to empty text and counts as success, unlike the
    // Null it replaces.
    directory->properties[u"PLANT2"][u"NodeNumber"] = Variant();
    EXPECT_EQ(info.NodeNum(2), u"");
    directory->properties[u"PLANT2"].erase(u"Port");
    EXPECT_EQ(info.TraskPort(2), u"0");  // no such property
}

// The first object is built while the working factory is registered, the second after it was
// replaced by one that throws. The first must go on answering from its working client; for the
// second the exception must turn into the usual failure result.
TEST_F(ZelvanFixture, ClientThatThrowsIsAFailureNotAnError) {
    ZelvanInfo info(platform());
    // Emptied so that the working object counts 0 as well, which sets a successful zero beside the
    // failed one.
    directory->lists[kDataSources] = {};
    clients->Register(InProcessDirectoryClients::kDirectoryClientClass,
                      []() -> std::shared_ptr<DirectoryClient> { throw std::runtime_error("no class"); });
    ZelvanInfo without(platform());
    EXPECT_EQ(without.NumDataSources(u"Z"), Variant(int16_t(0)));
    EXPECT_EQ(info.NumDataSources(u"Z"), Variant(int32_t(0)));  // an empty directory is a count of 0
}

TEST(ZelvanInfo, WithoutAClientEveryCallFailsInBand) {
    auto clients = std::make_shared<InProcessDirectoryClients>();  // nothing registered
    Platform platform;
    platform.directory = clients;
    // Two ways to have no client: a registry in which the class is not registered, and a platform
    // with no directory member set. Both must give the same failure results.
    ZelvanInfo missingClient(platform), noFactory{Platform{}};
    for (ZelvanInfo* info : {&missingClient, &noFactory}) {
        // The second round checks that a failed attempt leaves the object in a state where the
        // next calls fail in the same way.
        for (int round = 0; round < 2; ++round) {
            Variant count = info->NumDataSources(u"ZSERVER");
            EXPECT_EQ(count.type(), VarType::I2);
            EXPECT_EQ(count, Variant(int16_t(0)));
            EXPECT_EQ(info->OrdoServerName(1), u"");
            EXPECT_EQ(info->OrdoServer(1), u"");
            EXPECT_EQ(info->TraskPort(1), u"0");
            EXPECT_EQ(info->SQLPort(1), u"0");
            EXPECT_EQ(info->NodeNum(1), u"0");
        }
    }
    ZelvanInfo onDefaultPlatform;  // no client class registered in this process
    EXPECT_EQ(onDefaultPlatform.NumDataSources(u"Z"), Variant(int16_t(0)));
}

TEST_F(ZelvanFixture, DebugMembersTouchNothing) {
    ZelvanInfo info(platform());
    info.DebugPrint(u"");
    // The length is given because the text contains a null character, at which a plain literal
    // would end.
    info.DebugMessage(BStr(u"a\0b", 3));
    // Neither a Null nor a false condition may raise an error or reach the directory.
    info.DebugAssert(Variant::null());
    info.DebugAssert(Variant(false));
    EXPECT_TRUE(directory->calls.empty());
}

}  // namespace
}  // namespace vantry
