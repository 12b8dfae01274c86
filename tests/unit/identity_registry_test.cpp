/*
 * Checks that a registry value comes back as trimmed text or as the caller's default, and that the
 * in-memory registry answers the way these reads need. Most tests put a value into the store of a
 * RecordingRegistry, read it through the read helper, then compare the text and often the log of
 * calls. Open, size query, read and close write into one list, so a test can check their order as
 * well as their arguments. The store's count of open keys shows whether an opened key was closed
 * on the success, failure and exception paths alike.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "identity/Registry.h"
#include "platform/InMemoryServices.h"

namespace vantry {
namespace {

using ::testing::ElementsAre;

constexpr RegistryApi::Key HKLM = 0x80000002;
constexpr RegistryApi::Key HKCU = 0x80000001;
const std::string kKey = "SOFTWARE\\Vantry\\Test";

// A 64-bit value needs at most 16 hex digits and a NUL, so 24 bytes are enough. There is no prefix
// and no padding, which is why the expected log text reads "80000002" and "20019".
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Records every call in order and forwards to an in-memory registry; a test may bend the
// answers of the size query and the read.
class RecordingRegistry : public RegistryApi {
public:
    // Public so that tests can set values and count open keys without adding entries to the call
    // log.
    InMemoryRegistry store;
    std::vector<std::string> calls;
    // Zero is itself a status (success), so -1 has to mark "not overridden" here and in the two
    // fields below.
    int32_t sizeQueryStatus = -1;       // >= 0: answer the size query with this status
    int32_t readStatus = -1;            // >= 0: answer the read with this status
    int64_t reportedCount = -1;         // >= 0: the read claims this many bytes stored
    bool readThrows = false;

    int32_t RegOpenKeyExA(Key root, const std::string& subKey, uint32_t options, uint32_t sam,
                          Key* result) override {
        // The store answers first because the log entry includes its status.
        int32_t status = store.RegOpenKeyExA(root, subKey, options, sam, result);
        calls.push_back("open " + hex(root) + " " + subKey + " " + std::to_string(options) + " " +
                        hex(sam) + " -> " + std::to_string(status));
        return status;
    }
    int32_t RegQueryValueExA(Key key, const std::string& name, uint32_t* type, uint8_t* data,
                             uint32_t* dataSize) override {
        // A null data pointer marks the size query; the same function with a buffer is the read.
        if (!data) {
            // The size is logged before the store overwrites it, so the entry shows what the
            // caller passed in.
            calls.push_back("size " + name + " in " + std::to_string(*dataSize));
            int32_t status = store.RegQueryValueExA(key, name, type, data, dataSize);
            // The store has already filled in type and size, so a bent status still comes with the
            // right size.
            return sizeQueryStatus >= 0 ? sizeQueryStatus : status;
        }
        calls.push_back("read " + name + " in " + std::to_string(*dataSize) + (type ? " typed" : ""));
        // Thrown after the entry is logged and while the key is open, which lets a test check that
        // the close still follows.
        if (readThrows) throw std::runtime_error("read fault");
        int32_t status = store.RegQueryValueExA(key, name, type, data, dataSize);
        // Only the count is bent: the buffer already holds what the store wrote.
        if (reportedCount >= 0) *dataSize = static_cast<uint32_t>(reportedCount);
        return readStatus >= 0 ? readStatus : status;
    }
    int32_t RegCloseKey(Key key) override {
        calls.push_back("close");
        return store.RegCloseKey(key);
    }
};

// No test stores the text "<default>", so seeing it in a result means that the fallback was taken.
BStr read(RegistryApi& api, const std::string& name, const BStr& fallback = u"<default>") {
    return Registry::GetRegString(api, HKLM, ascii(kKey), ascii(name), fallback);
}

TEST(RegistryGetRegString, OpensForReadingQueriesTheSizeReadsAndCloses) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "  HOST  ");
    EXPECT_EQ(read(registry, "Name"), u"HOST");
    // "  HOST  " is 8 characters; with its terminating NUL the size query reports 9, and the read
    // is then made with exactly that size.
    EXPECT_THAT(registry.calls, ElementsAre("open 80000002 " + kKey + " 0 20019 -> 0",
                                            "size Name in 0", "read Name in 9 typed", "close"));
    EXPECT_EQ(registry.store.OpenKeyCount(), 0u);
}

// The registry type plays no part in the result: numbers, binary data and multi-strings all go
// through the same cut and trim. The cut at the NUL has to come before the trim, or the NUL would
// shield the trailing spaces of "  NAME  \0".
TEST(RegistryGetRegString, TakesTheStoredBytesAsText) {
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        BStr expected;
    };
    using std::string_literals::operator""s;
    // The s suffix keeps embedded and trailing NULs in the string; a plain literal converted to
    // std::string would end at the first one.
    const Case cases[] = {
        {"spaces trimmed", registry_type::String, "  NAME  \0"s, u"NAME"},
        {"tabs kept", registry_type::String, "\tNAME \t\0"s, u"\tNAME \t"},
        {"only the terminating NUL", registry_type::String, "\0"s, u""},
        {"no data at all", registry_type::String, ""s, u""},
        {"no terminating NUL", registry_type::String, "abc"s, u"abc"},
        {"multi-string: first text", registry_type::MultiString, "first\0second\0\0"s, u"first"},
        {"number taken as text", registry_type::Dword, "AB\0\0"s, u"AB"},
        {"raw bytes up to a zero", registry_type::Binary, "xy z\0q"s, u"xy z"},
        {"references not expanded", registry_type::ExpandString, "%PATH%\\bin\0"s, u"%PATH%\\bin"},
        {"all spaces", registry_type::String, "   \0"s, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRegistry registry;
        registry.store.SetValue(HKLM, kKey, "V", c.type, {c.bytes.begin(), c.bytes.end()});
        EXPECT_EQ(read(registry, "V"), c.expected);
        EXPECT_EQ(registry.store.OpenKeyCount(), 0u);
    }
}

TEST(RegistryGetRegString, MissingKeyGivesTheDefaultUnchangedAndClosesNothing) {
    RecordingRegistry registry;
    // The length 9 counts two spaces, "dflt", the NUL, "x" and a space; without it the text would
    // end at the NUL.
    const BStr fallback(u"  dflt\0x ", 9);  // neither cut at its NUL nor trimmed
    EXPECT_EQ(read(registry, "Name", fallback), fallback);
    EXPECT_EQ(Registry::GetRegString(registry, HKCU, ascii(kKey), u"Name", u" d "), u" d ");
    // One failed open for each root and nothing else: without a key there is no size query, no
    // read and no close.
    ASSERT_EQ(registry.calls.size(), 2u);
    EXPECT_THAT(registry.calls[1], ::testing::EndsWith("-> 2"));
}

TEST(RegistryGetRegString, MissingValueGivesTheDefaultAndClosesTheKey) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Other", "x");
    EXPECT_EQ(read(registry, "Name", u"  dflt  "), u"  dflt  ");
    // The read is made even though the size query found nothing, with a size of 0; its failure is
    // what selects the default.
    EXPECT_THAT(registry.calls, ElementsAre(::testing::_, "size Name in 0", "read Name in 0 typed",
                                            "close"));
    EXPECT_EQ(registry.store.OpenKeyCount(), 0u);
}

TEST(RegistryGetRegString, SizeQueryStatusIsNotExamined) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "HOST");
    registry.sizeQueryStatus = registry_status::MoreData;
    EXPECT_EQ(read(registry, "Name"), u"HOST");
}

// The store has put "HOST" into the buffer by the time the status is bent, so the default shows
// that the status decides, not the data.
TEST(RegistryGetRegString, FailedReadGivesTheDefaultAndClosesTheKey) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "HOST");
    registry.readStatus = registry_status::MoreData;  // the value grew since the size query
    EXPECT_EQ(read(registry, "Name", u" d "), u" d ");
    EXPECT_EQ(registry.calls.back(), "close");
    EXPECT_EQ(registry.store.OpenKeyCount(), 0u);
}

TEST(RegistryGetRegString, KeepsNoMoreThanTheReportedCount) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "HOSTNAME");
    // Four of the nine stored bytes are reported, so "NAME" must be left out although it is in the
    // buffer.
    registry.reportedCount = 4;
    EXPECT_EQ(read(registry, "Name"), u"HOST");
}

TEST(RegistryGetRegString, NeverReadsPastTheBufferWhateverCountComesBack) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "HOST");
    // The value takes 5 bytes with its NUL, so a count of 100000 has to be limited to the buffer's
    // size before the text is built.
    registry.reportedCount = 100000;
    EXPECT_EQ(read(registry, "Name"), u"HOST");
}

TEST(RegistryGetRegString, FaultPassesToTheCallerAfterClosingTheKey) {
    RecordingRegistry registry;
    registry.store.SetString(HKLM, kKey, "Name", "HOST");
    registry.readThrows = true;
    EXPECT_THROW(read(registry, "Name"), std::runtime_error);
    EXPECT_EQ(registry.calls.back(), "close");
    EXPECT_EQ(registry.store.OpenKeyCount(), 0u);
}

TEST(RegistryGetRegString, SeesEachChangeOfTheRegistry) {
    InMemoryRegistry registry;
    registry.SetString(HKLM, kKey, "Name", "one");
    EXPECT_EQ(read(registry, "Name"), u"one");
    // Longer than the first text, so a size remembered from the first read would be too small as
    // well.
    registry.SetString(HKLM, kKey, "Name", "two, longer");
    EXPECT_EQ(read(registry, "Name"), u"two, longer");
    registry.DeleteValue(HKLM, kKey, "Name");
    EXPECT_EQ(read(registry, "Name"), u"<default>");
}

TEST(RegistryStripNulls, CutsAtTheFirstNul) {
    // Explicit lengths carry the NULs into the input. The last case shows that spaces stay:
    // trimming is not part of this function.
    const std::pair<BStr, BStr> cases[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {BStr(u"\0abc", 4), u""},
        {BStr(u"ab\0c\0", 5), u"ab"},
        {BStr(u"abc\0", 4), u"abc"},
        {u" a b ", u" a b "},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(toUtf8(expected));
        EXPECT_EQ(Registry::StripNulls(text), expected);
    }
}

TEST(InMemoryRegistry, AnswersLikeTheNarrowRegistryFunctions) {
    InMemoryRegistry registry;
    registry.SetString(HKLM, "A\\B", "Name", "xyz");
    RegistryApi::Key key = 0;
    // Key and value names match regardless of case, so this open fails for the absent "c" and not
    // for the lower-case letters.
    EXPECT_EQ(registry.RegOpenKeyExA(HKLM, "a\\b\\c", 0, Registry::kKeyRead, &key),
              registry_status::FileNotFound);
    ASSERT_EQ(registry.RegOpenKeyExA(HKLM, "a", 0, Registry::kKeyRead, &key), 0);  // parents exist
    RegistryApi::Key child = 0;
    // Opened relative to the key just returned, not to a root.
    ASSERT_EQ(registry.RegOpenKeyExA(key, "b", 0, Registry::kKeyRead, &child), 0);
    uint32_t size = 0, type = 0;
    EXPECT_EQ(registry.RegQueryValueExA(child, "NAME", &type, nullptr, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, registry_type::String);
    uint8_t small[2] = {};
    // Two bytes cannot hold "xyz" and its NUL: the call reports MoreData and sets the size to the
    // 4 bytes needed.
    size = 2;
    EXPECT_EQ(registry.RegQueryValueExA(child, "Name", nullptr, small, &size), registry_status::MoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(registry.RegCloseKey(child), 0);
    // A handle is good for one close; the second is refused and must not disturb the key that is
    // still open.
    EXPECT_EQ(registry.RegCloseKey(child), registry_status::InvalidHandle);
    EXPECT_EQ(registry.RegCloseKey(key), 0);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST(InMemoryRegistry, MachineRegistryHoldsTheActiveComputerName) {
    auto registry = makeMachineRegistry("plant-web");
    EXPECT_EQ(Registry::GetRegString(*registry, HKLM,
                                     u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName",
                                     u"ComputerName", u"?"),
              u"plant-web");
}

}  // namespace
}  // namespace vantry
