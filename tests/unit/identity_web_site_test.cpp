/*
 * DefaultDomain and AnonymousUser of DBInterface are run against an in-memory metabase and
 * registry, with wrappers around the security and metabase services that write into one shared
 * log. The fixture leaves the test's thread impersonating VISITOR, so a call has to save that
 * identity, drop it, bind and read as the process, release the object and restore. Tests check the
 * returned Variant, the order of the log's entries and that no token or metabase object stays
 * open. The tests outside the fixture cover platforms lacking some services and the per-thread
 * slots themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/DBInterface.h"
#include "platform/InMemoryServices.h"
#include "support/TestPlatform.h"

namespace vantry {
namespace {

using ::testing::ElementsAre;

const BStr kRoot = u"IIS://LocalHost/W3SVC/1/Root";
const std::string kComputerNameKey = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";

// Used in failure messages. A value that is no string is shown by its type number, since asString
// is called for strings alone.
std::string text(const Variant& v) {
    return v.type() == VarType::String ? toUtf8(v.asString()) : "<type " + std::to_string(int(v.type())) + ">";
}

// The security, metabase and metabase objects of one test, writing into one shared log so
// that the order of saving, dropping, binding, reading, releasing and restoring shows.
struct SharedLog {
    std::vector<std::string> entries;
};

// Each entry is written before the call is passed on to the slots, so a step that fails still
// shows in the log.
class LoggingSecurity : public ThreadSecurity {
public:
    explicit LoggingSecurity(std::shared_ptr<SharedLog> log) : log_(std::move(log)) {}
    ThreadImpersonation slots;
    // Makes the save fail before the slots are touched: the log then holds "save", but no token
    // was opened.
    bool saveThrows = false;

    Token SaveImpersonation() override {
        log_->entries.push_back("save");
        if (saveThrows) throw std::runtime_error("token cannot be opened");
        return slots.SaveImpersonation();
    }
    void RevertToSelf() override {
        log_->entries.push_back("revert");
        slots.RevertToSelf();
    }
    void RestoreImpersonation(Token token) override {
        log_->entries.push_back("restore " + std::to_string(token));
        slots.RestoreImpersonation(token);
    }

private:
    std::shared_ptr<SharedLog> log_;
};

// Holds a reference to the security object's slots, so that object must outlive this one.
class LoggingMetabase : public Metabase {
public:
    LoggingMetabase(std::shared_ptr<SharedLog> log, ThreadImpersonation& slots)
        : log_(std::move(log)), slots_(slots) {}
    InMemoryMetabase store;
    // An exception thrown here leaves Get while the caller still holds the bound object, which
    // tests the release on that path.
    std::function<void()> onGet;  // runs inside Get, e.g. to throw

    std::shared_ptr<MetabaseObject> Bind(const BStr& adsiPath) override {
        log_->entries.push_back("bind " + toUtf8(adsiPath) + asWho());
        return std::make_shared<Object>(log_, store.Bind(adsiPath), this);
    }

private:
    struct Object : MetabaseObject {
        Object(std::shared_ptr<SharedLog> sharedLog, std::shared_ptr<MetabaseObject> wrapped, LoggingMetabase* logger)
            : log(std::move(sharedLog)), inner(std::move(wrapped)), owner(logger) {}
        // Written when the last reference to the object goes, so the entry's place in the log
        // shows whether that came before the restore.
        ~Object() override { log->entries.push_back("release"); }
        Variant Get(const BStr& property) override {
            log->entries.push_back("get " + toUtf8(property) + owner->asWho());
            if (owner->onGet) owner->onGet();
            return inner->Get(property);
        }
        std::shared_ptr<SharedLog> log;
        std::shared_ptr<MetabaseObject> inner;
        LoggingMetabase* owner;
    };
    // Reads the slot of the calling thread at the moment of the call, so an entry shows the
    // identity in force at that step.
    std::string asWho() const {
        auto who = slots_.CurrentImpersonation();
        return who ? " as " + toUtf8(*who) : " as process";
    }
    std::shared_ptr<SharedLog> log_;
    ThreadImpersonation& slots_;
};

struct IdentityFixture : ::testing::Test {
    // The order of these members matters: log comes first because both wrappers copy it, and
    // security comes before metabase, which binds to its slots. Destruction runs the other way, so
    // db goes first and the slots outlive the metabase.
    std::shared_ptr<SharedLog> log = std::make_shared<SharedLog>();
    std::shared_ptr<LoggingSecurity> security = std::make_shared<LoggingSecurity>(log);
    std::shared_ptr<LoggingMetabase> metabase = std::make_shared<LoggingMetabase>(log, security->slots);
    // The name is padded with spaces; the fallback is expected to return it trimmed.
    std::shared_ptr<InMemoryRegistry> registry = makeMachineRegistry("  PLANTWEB  ");
    testing::TestPlatform test;
    std::unique_ptr<DBInterface> db;

    void SetUp() override {
        Platform platform = test.platform();
        platform.registry = registry;
        platform.metabase = metabase;
        platform.security = security;
        db = std::make_unique<DBInterface>(platform);
        security->slots.Impersonate(u"VISITOR");
    }
    void site(const BStr& webRoot, const char16_t* property, Variant value) {
        metabase->store.SetProperty(kRoot + webRoot, property, std::move(value));
    }
    // Checks more than the identity: zero open tokens means the saved one was closed, and zero
    // live objects means the bound one was released.
    void expectVisitorBack() {
        EXPECT_EQ(security->slots.CurrentImpersonation(), std::optional<BStr>(u"VISITOR"));
        EXPECT_EQ(security->slots.OpenTokens(), 0u);
        EXPECT_EQ(metabase->store.LiveObjects(), 0);
    }
};

TEST_F(IdentityFixture, ReadsUnderTheProcessIdentityAndPutsTheVisitorBack) {
    site(u"/Sales", u"AnonymousUserName", u"IUSR_PLANT");
    EXPECT_EQ(db->AnonymousUser(u"/Sales"), Variant(u"IUSR_PLANT"));
    EXPECT_THAT(log->entries,
                ElementsAre("save", "revert", "bind IIS://LocalHost/W3SVC/1/Root/Sales as process",
                            "get AnonymousUserName as process", "release", "restore 1"));
    expectVisitorBack();
}

TEST_F(IdentityFixture, WebRootIsJoinedUnchanged) {
    site(u"", u"AnonymousUserName", u"IUSR_ROOT");
    EXPECT_EQ(db->AnonymousUser(u""), Variant(u"IUSR_ROOT"));
    // Entry 2 is the bind, after "save" and "revert"; the log is cleared below so that the same
    // index fits the second call.
    EXPECT_EQ(log->entries[2], "bind IIS://LocalHost/W3SVC/1/Root as process");
    log->entries.clear();
    site(u"/Sales", u"AnonymousUserName", u"IUSR_SALES");
    EXPECT_EQ(db->AnonymousUser(u"Sales"), Variant(u"%Oops"));  // "RootSales" is no node
    EXPECT_EQ(log->entries[2], "bind IIS://LocalHost/W3SVC/1/RootSales as process");
    expectVisitorBack();
}

// Text from the metabase comes back with its spaces, and null or the number 7 keeps its type. Only
// an empty string or an empty variant leads to the computer name.
TEST_F(IdentityFixture, DefaultDomainFallsBackToTheComputerNameOnlyForEmptyText) {
    struct Case {
        const char* what;
        Variant stored;
        Variant expected;
    };
    const Case cases[] = {
        {"domain set", Variant(u"CORP"), Variant(u"CORP")},
        {"spaces kept", Variant(u"  CORP "), Variant(u"  CORP ")},
        {"empty string", Variant(u""), Variant(u"PLANTWEB")},
        {"empty variant", Variant(), Variant(u"PLANTWEB")},
        {"null kept", Variant::null(), Variant::null()},
        {"subtype kept", Variant(int32_t(7)), Variant(int32_t(7))},
        {"error value has no text", Variant::error(static_cast<int32_t>(0x80004005)), Variant(u"%Oops")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site(u"/Ops", u"DefaultLogonDomain", c.stored);
        Variant result = db->DefaultDomain(u"/Ops");
        EXPECT_EQ(result.type(), c.expected.type());
        EXPECT_EQ(result, c.expected) << text(result);
        expectVisitorBack();
    }
}

// A failed fallback is no failure of the call: the result is empty text, not %Oops, and no
// registry key stays open.
TEST_F(IdentityFixture, UnreadableComputerNameGivesTheEmptyString) {
    site(u"", u"DefaultLogonDomain", u"");
    registry->DeleteValue(0x80000002, kComputerNameKey, "ComputerName");
    EXPECT_EQ(db->DefaultDomain(u""), Variant(u""));
    EXPECT_EQ(registry->OpenKeyCount(), 0u);
}

// The registry holds a computer name here too, yet empty text and null come back as stored.
TEST_F(IdentityFixture, AnonymousUserHasNoFallback) {
    site(u"", u"AnonymousUserName", u"");
    EXPECT_EQ(db->AnonymousUser(u""), Variant(u""));
    site(u"", u"AnonymousUserName", Variant::null());
    EXPECT_EQ(db->AnonymousUser(u""), Variant::null());
    EXPECT_EQ(registry->OpenKeyCount(), 0u);
}

TEST_F(IdentityFixture, EveryFailureIsOopsWithTheVisitorPutBack) {
    site(u"", u"DefaultLogonDomain", u"CORP");
    EXPECT_EQ(db->DefaultDomain(u"/Nowhere"), Variant(u"%Oops"));
    expectVisitorBack();
    EXPECT_EQ(db->AnonymousUser(u""), Variant(u"%Oops"));  // no such property
    expectVisitorBack();
    metabase->onGet = [] { throw std::runtime_error("provider fault"); };
    EXPECT_EQ(db->DefaultDomain(u""), Variant(u"%Oops"));
    EXPECT_THAT(log->entries, ::testing::IsSupersetOf({"release"}));
    // Each of the three calls saved its own token, numbered 1 to 3, so the last entry shows the
    // third call restoring after the exception from Get.
    EXPECT_EQ(log->entries.back(), "restore 3");
    expectVisitorBack();
}

TEST_F(IdentityFixture, ThreadWithoutImpersonationStaysWithout) {
    security->slots.RevertToSelf();
    site(u"", u"AnonymousUserName", u"IUSR_ROOT");
    EXPECT_EQ(db->AnonymousUser(u""), Variant(u"IUSR_ROOT"));
    // Token 0 stands for a thread that had no impersonation when saved; restoring it leaves the
    // thread without one.
    EXPECT_EQ(log->entries.back(), "restore 0");
    EXPECT_EQ(db->AnonymousUser(u"/Nowhere"), Variant(u"%Oops"));
    EXPECT_EQ(security->slots.CurrentImpersonation(), std::nullopt);
}

// Once dropped, an identity without a token could not be put back, so a failed save ends the call
// before the revert: no bind, read or restore follows.
TEST_F(IdentityFixture, ImpersonationThatCannotBeSavedIsNeverDropped) {
    site(u"", u"AnonymousUserName", u"IUSR_ROOT");
    security->saveThrows = true;
    EXPECT_EQ(db->AnonymousUser(u""), Variant(u"%Oops"));
    EXPECT_THAT(log->entries, ElementsAre("save"));
    expectVisitorBack();
}

TEST(WebSiteIdentity, MissingServicesFailSafely) {
    testing::TestPlatform test;
    DBInterface db(test.platform());  // no metabase, security or registry at all
    EXPECT_EQ(db.DefaultDomain(u""), Variant(u"%Oops"));
    EXPECT_EQ(db.AnonymousUser(u""), Variant(u"%Oops"));

    auto metabase = std::make_shared<InMemoryMetabase>();
    metabase->SetProperty(kRoot, u"DefaultLogonDomain", u"");
    Platform platform = test.platform();
    platform.metabase = metabase;
    DBInterface withMetabase(platform);
    // Empty text rather than %Oops shows that the metabase was read although the platform has no
    // security service.
    EXPECT_EQ(withMetabase.DefaultDomain(u""), Variant(u""));  // no registry: the name is unreadable
}

// Host, timers and events are replaced by the test's own; the other services stay as
// defaultPlatform gives them.
TEST(WebSiteIdentity, DefaultPlatformWithoutAWebServerGivesOops) {
    testing::TestPlatform test;
    Platform platform = defaultPlatform();
    platform.host = test.host;
    platform.timers = test.timers;
    platform.events = test.events;
    DBInterface db(platform);
    EXPECT_EQ(db.DefaultDomain(u""), Variant(u"%Oops"));
}

TEST(ThreadImpersonation, EachThreadHasItsOwnSlot) {
    ThreadImpersonation slots;
    slots.Impersonate(u"VISITOR");
    // Starts with a value so that nullopt afterwards must have come from the other thread's read.
    std::optional<BStr> seenElsewhere = u"unset";
    std::thread([&] { seenElsewhere = slots.CurrentImpersonation(); }).join();
    EXPECT_EQ(seenElsewhere, std::nullopt);
    auto token = slots.SaveImpersonation();
    slots.RevertToSelf();
    EXPECT_EQ(slots.CurrentImpersonation(), std::nullopt);
    slots.RestoreImpersonation(token);
    EXPECT_EQ(slots.CurrentImpersonation(), std::optional<BStr>(u"VISITOR"));
    EXPECT_EQ(slots.OpenTokens(), 0u);
}

}  // namespace
}  // namespace vantry
