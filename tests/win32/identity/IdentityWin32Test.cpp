// The identity and directory services on the real Win32 platform: registry values written
// here and read back through GetRegString, the thread token kept across DefaultDomain and
// AnonymousUser, the metabase through a test "IIS" moniker provider, and ZelvanInfo through
// CoCreateInstance of a test directory client registered under the client's class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>

#include "TestServers.h"
#include "core/DBInterface.h"
#include "directory/ZelvanInfo.h"
#include "identity/Registry.h"
#include "platform/SystemServices.h"
#include "platform/win32/VariantConversion.h"
#include "platform/win32/WinHandles.h"

namespace vantry {
namespace {

using std::string_literals::operator""s;

// The value of HKEY_CURRENT_USER as RegistryApi takes it, so GetRegString reads the same hive that
// the tests write through the Win32 calls.
constexpr RegistryApi::Key HKCU_KEY = 0x80000001;
const char kTestKey[] = "Software\\VantryIdentityTest";
const wchar_t kClientClassKey[] = L"CLSID\\{0075A089-4B64-11D3-9BA3-00E02905D02B}";
const wchar_t kProviderClassKey[] = L"CLSID\\{5B1D2C7E-8A41-4F0B-9C36-2E5D7A90B1C4}";
const wchar_t kProviderProgIdKey[] = L"IIS";

// GetComputerNameA takes the buffer's size with room for the null and gives back the length
// without it, so the string ends before the null.
std::string computerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    return std::string(name, size);
}

// OpenThreadToken fails when the thread has no token of its own, which is the ordinary state. TRUE
// has the access check made against the process rather than the impersonated identity. Any other
// failure to open the token also counts as not impersonating.
bool threadIsImpersonating() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

// The path of a file that lies beside the test program; the + 1 keeps the separator.
std::wstring modulePath(const wchar_t* file) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + file;
}

// A null name writes the key's default value. The byte count includes the terminating null, as
// REG_SZ data requires. The ASSERT leaves only this helper: the calling test is marked failed but
// runs on.
void setString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr), 0);
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// COM on the test thread, the test servers' DLL loaded (so that its log can be read), and
// the registrations of each test removed afterwards. Classes are registered straight in
// HKEY_CLASSES_ROOT of the private prefix: Wine 8 does not merge HKCU\Software\Classes in.
struct Win32Fixture : ::testing::Test {
    bool comStarted = false;  // TearDown undoes only an initialisation that succeeded
    // Holds the module that the three function pointers below point into, so they may be called
    // only while it is loaded. As a member it outlives TearDown.
    win32::UniqueLibrary servers;
    TestServersLogFn log = nullptr;
    TestServersClearLogFn clearLog = nullptr;
    TestServersLiveObjectsFn liveObjects = nullptr;

    // A failed ASSERT here skips the test's body, but TearDown still runs, so TearDown has to cope
    // with a half-finished setup. The log is cleared last, so that a test's expectations start
    // from an empty one.
    void SetUp() override {
        comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(comStarted);
        servers.reset(LoadLibraryW(modulePath(kTestServersDll).c_str()));
        ASSERT_NE(servers.get(), nullptr);
        log = entry<TestServersLogFn>("TestServers_Log");
        clearLog = entry<TestServersClearLogFn>("TestServers_ClearLog");
        liveObjects = entry<TestServersLiveObjectsFn>("TestServers_LiveObjects");
        ASSERT_TRUE(log && clearLog && liveObjects);
        clearLog();
    }
    template <typename Fn>
    Fn entry(const char* name) {
        // A missing export gives null here, which SetUp checks for all three entries before it
        // calls any of them.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(servers.get(), name)));
    }
    // Deletes every key a test may have made; the result is ignored because most tests make only
    // some of them. RevertToSelf drops a token left by ImpersonateSelf, which would otherwise stay
    // on the thread for the next test.
    void TearDown() override {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kClientClassKey);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kProviderClassKey);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kProviderProgIdKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        RevertToSelf();
        if (comStarted) CoUninitialize();
    }
    // The default value of InprocServer32 names the DLL. The Apartment model matches the apartment
    // SetUp enters, so COM creates the object directly on the test thread, without a proxy.
    void registerClass(const wchar_t* classKey) {
        setString(HKEY_CLASSES_ROOT, std::wstring(classKey) + L"\\InprocServer32", nullptr,
                  modulePath(kTestServersDll));
        setString(HKEY_CLASSES_ROOT, std::wstring(classKey) + L"\\InprocServer32", L"ThreadingModel",
                  L"Apartment");
    }
    void registerMetabaseProvider() {
        registerClass(kProviderClassKey);
        setString(HKEY_CLASSES_ROOT, std::wstring(kProviderProgIdKey) + L"\\CLSID", nullptr,
                  L"{5B1D2C7E-8A41-4F0B-9C36-2E5D7A90B1C4}");
    }
    // Splits the log at its newlines. A last line without a newline is kept and a final newline
    // adds no empty entry: both "a\nb" and "a\nb\n" give a and b.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        std::wstring text = log();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos) end = text.size();
            out.push_back(toUtf8(BStr(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end))));
            start = end + 1;
        }
        return out;
    }
};

TEST_F(Win32Fixture, GetRegStringReadsTheRealRegistry) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        BStr expected;
    };
    // The s suffix keeps the embedded nulls that a plain literal's conversion would cut at. The
    // cases show that the text ends at the first null whatever the type, that outer spaces go but
    // tabs stay, and that %PATH% is not expanded. A value that is present but empty gives empty
    // text, not the default <d>.
    const Case cases[] = {
        {"Spaces", REG_SZ, "  NAME  \0"s, u"NAME"},
        {"Tabs", REG_SZ, "\tNAME \t\0"s, u"\tNAME \t"},
        {"Empty", REG_SZ, "\0"s, u""},
        {"Multi", REG_MULTI_SZ, "first\0second\0\0"s, u"first"},
        {"Number", REG_DWORD, "AB\0\0"s, u"AB"},
        {"Bytes", REG_BINARY, "xy z\0q"s, u"xy z"},
        {"Expand", REG_EXPAND_SZ, "%PATH%\\bin\0"s, u"%PATH%\\bin"},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
    for (const auto& c : cases)
        RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                       static_cast<DWORD>(c.bytes.size()));
    RegCloseKey(key);

    auto registry = systemRegistry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Registry::GetRegString(*registry, HKCU_KEY, ascii(kTestKey), ascii(c.name), u"<d>"),
                  c.expected);
    }
    // A missing value or key gives the default exactly as passed, with the spaces that would be
    // trimmed from a stored value.
    EXPECT_EQ(Registry::GetRegString(*registry, HKCU_KEY, ascii(kTestKey), u"Missing", u" d "), u" d ");
    EXPECT_EQ(Registry::GetRegString(*registry, HKCU_KEY, u"Software\\VantryNoSuchKey", u"Spaces", u" d "),
              u" d ");
}

TEST_F(Win32Fixture, ActiveComputerNameIsTheComputerName) {
    auto registry = systemRegistry();
    EXPECT_EQ(toUtf8(Registry::GetRegString(*registry, Registry::kLocalMachine,
                                            u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName",
                                            u"ComputerName", u"")),
              computerName());
}

// No provider is registered here, so both members take their failure path. It is tried once
// without a thread token and once with one, since it must neither leave a token behind nor lose
// the caller's.
TEST_F(Win32Fixture, WithoutAMetabaseProviderBothMembersFailAndKeepTheIdentity) {
    DBInterface db;
    EXPECT_EQ(db.DefaultDomain(u""), Variant(u"%Oops"));
    EXPECT_FALSE(threadIsImpersonating());
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_EQ(db.AnonymousUser(u"/Sales"), Variant(u"%Oops"));
    EXPECT_TRUE(threadIsImpersonating());
}

TEST_F(Win32Fixture, MetabaseThroughTheIisMonikerUnderTheProcessIdentity) {
    registerMetabaseProvider();
    DBInterface db;
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_EQ(db.AnonymousUser(u""), Variant(u"IUSR_TEST"));
    EXPECT_TRUE(threadIsImpersonating());
    // The thread holds a token when the member is called, yet the provider logs the parse and the
    // name lookup as process: the token is set aside for the work and put back before the return.
    EXPECT_THAT(calls(), ::testing::ElementsAre("parse IIS://LocalHost/W3SVC/1/Root as process",
                                                "GetIDsOfNames AnonymousUserName as process",
                                                "Invoke 2 flags 2 args 0", "site released"));
    EXPECT_EQ(liveObjects(), 0);

    EXPECT_EQ(db.DefaultDomain(u""), Variant(ascii(computerName())));  // empty domain: the name
    EXPECT_EQ(db.DefaultDomain(u"/Ops"), Variant(ascii(computerName())));  // Empty variant
    // The metabase text keeps its outer spaces, unlike text read by GetRegString.
    EXPECT_EQ(db.DefaultDomain(u"/Sales"), Variant(u"  CORP  "));
    // AnonymousUser passes on a value without text as Null; for the same directory DefaultDomain,
    // above, puts the computer's name in its place.
    EXPECT_EQ(db.AnonymousUser(u"/Ops"), Variant::null());
    EXPECT_EQ(db.DefaultDomain(u"Sales"), Variant(u"%Oops"));  // ".../RootSales"
    EXPECT_TRUE(threadIsImpersonating());
    EXPECT_EQ(liveObjects(), 0);

    // The same work without a thread token: there is nothing to put back, and none may appear.
    RevertToSelf();
    EXPECT_EQ(db.AnonymousUser(u"/Sales"), Variant(u"IUSR_SALES"));
    EXPECT_FALSE(threadIsImpersonating());
}

TEST_F(Win32Fixture, ValuesOfTypesTheCoreDoesNotModelComeBackAsTheyCame) {
    registerMetabaseProvider();
    DBInterface db;
    struct Case {
        const char16_t* directory;
        VARTYPE type;
        const wchar_t* text;  // null: no text (DefaultDomain's empty-text test then fails)
    };
    // The numbers show up a wrong width or sign: 5000000000 does not fit in 32 bits, and
    // 4000000000 read as a signed 32-bit number would be -294967296.
    const Case cases[] = {
        {u"/Typed/Byte", VT_UI1, L"200"},
        {u"/Typed/Long64", VT_I8, L"5000000000"},
        {u"/Typed/Unsigned", VT_UI4, L"4000000000"},
        {u"/Typed/Decimal", VT_DECIMAL, L"123.45"},
        {u"/Typed/Array", VT_ARRAY | VT_VARIANT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.directory));
        // Both members read each directory. DefaultDomain must also see whether the text is empty,
        // so the array, which has no text, gives %Oops there, while AnonymousUser returns it
        // whole.
        for (bool domain : {false, true}) {
            Variant value = domain ? db.DefaultDomain(c.directory) : db.AnonymousUser(c.directory);
            if (domain && !c.text) {
                EXPECT_EQ(value, Variant(u"%Oops"));
                continue;
            }
            EXPECT_EQ(static_cast<VARTYPE>(value.type()), c.type);
            win32::UniqueVariant back;
            ASSERT_EQ(win32::toVARIANT(value, back.get()), S_OK);
            ASSERT_EQ(V_VT(back.get()), c.type) << "the script gets the type the metabase gave";
            if (c.text) {
                EXPECT_EQ(toUtf8(value.toText()), toUtf8(ascii(std::string(c.text, c.text + wcslen(c.text)))));
                continue;
            }
            LONG last = -1;
            ASSERT_EQ(SafeArrayGetUBound(V_ARRAY(back.get()), 1, &last), S_OK);
            ASSERT_EQ(last, 1);
            // An upper bound of 1 means two elements, expected to be 10 and 20.
            // SafeArrayGetElement hands out a copy, so each turn has a fresh variant to own it.
            for (LONG i = 0; i <= last; ++i) {
                win32::UniqueVariant element;
                ASSERT_EQ(SafeArrayGetElement(V_ARRAY(back.get()), &i, element.get()), S_OK);
                EXPECT_EQ(V_VT(element.get()), VT_I4);
                EXPECT_EQ(V_I4(element.get()), 10 * (i + 1));
            }
            EXPECT_THROW(value.toText(), AutomationError);
        }
    }
    EXPECT_EQ(liveObjects(), 0);
}

TEST_F(Win32Fixture, ZelvanInfoThroughTheRealDirectoryClientClass) {
    registerClass(kClientClassKey);
    {
        // The inner scope destroys info before the last check, which can then see that the client
        // was released too.
        ZelvanInfo info;
        Variant count = info.NumDataSources(u"ZSERVER");
        EXPECT_EQ(count.type(), VarType::I4);
        EXPECT_EQ(count, Variant(int32_t(2)));
        EXPECT_EQ(info.OrdoServer(2), u"ordo2");
        // OrdoServer sets the server and fetches the list again rather than reusing what
        // NumDataSources got. Positions count from 1 and the list from 0, so OrdoServer(2) asks
        // for ItemName 1.
        EXPECT_THAT(calls(), ::testing::ElementsAre(
                                 "CreateInstance", "SetServer ZSERVER", "GetServiceList DS", "Count",
                                 "SetServer ZSERVER", "GetServiceList DS", "ItemName 1 -1",
                                 "GetService DS PLANT2", "GetProperty Host"));
        EXPECT_EQ(liveObjects(), 1);  // only the client is held between calls

        EXPECT_EQ(info.OrdoServerName(1), u"PLANT1");
        EXPECT_EQ(info.TraskPort(1), u"5001");
        EXPECT_EQ(info.TraskPort(2), u"5002");
        EXPECT_EQ(info.SQLPort(1), u"1433");
        EXPECT_EQ(info.NodeNum(1), u"3");
        EXPECT_EQ(info.NodeNum(2), u"0");       // null node number
        EXPECT_EQ(info.OrdoServerName(0), u"");  // position -1
        EXPECT_EQ(info.SQLPort(2), u"0");       // past the SQL list
        Variant unknown = info.NumDataSources(u"OTHER");
        // The type tells the outcomes apart: a count that was obtained is an I4, a failed one an
        // I2.
        EXPECT_EQ(unknown.type(), VarType::I2);
        EXPECT_EQ(info.OrdoServer(1), u"");  // the failed server name was kept
        EXPECT_THAT(calls(), ::testing::Not(::testing::Contains("unused slot called")));
    }
    EXPECT_EQ(liveObjects(), 0);
}

// With the class unregistered, the object still constructs and answers with defaults, and the
// empty log shows that the test servers were not reached.
TEST_F(Win32Fixture, ZelvanInfoWithoutTheClientClass) {
    ZelvanInfo info;
    Variant count = info.NumDataSources(u"ZSERVER");
    EXPECT_EQ(count.type(), VarType::I2);
    EXPECT_EQ(count, Variant(int16_t(0)));
    EXPECT_EQ(info.TraskPort(1), u"0");
    EXPECT_TRUE(calls().empty());
}

// The class is looked for at each construction: a client installed while the process runs
// is used by the next object, and the object made before it stays without one.
TEST_F(Win32Fixture, ADirectoryClientInstalledLaterIsUsedByTheNextZelvanInfo) {
    // Must be constructed before registerClass, so that its own look for the class finds nothing.
    ZelvanInfo before;
    EXPECT_EQ(before.NumDataSources(u"ZSERVER").type(), VarType::I2);
    registerClass(kClientClassKey);
    ZelvanInfo after;
    EXPECT_EQ(after.NumDataSources(u"ZSERVER"), Variant(int32_t(2)));
    EXPECT_EQ(before.NumDataSources(u"ZSERVER"), Variant(int16_t(0)));
    // The single CreateInstance belongs to `after`; neither call on `before` leaves an entry, not
    // even the one made once the class was there.
    EXPECT_THAT(calls(), ::testing::ElementsAre("CreateInstance", "SetServer ZSERVER", "GetServiceList DS", "Count"));
}

}  // namespace
}  // namespace vantry
