// DllRegisterServer writes the class, ProgID and type library keys; DllUnregisterServer
// removes exactly those, whether called directly or through regsvr32. The suite leaves the
// DLL registered for the tests that follow.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "ComClient.h"
#include "InterfaceTables.h"
#include "RegistrySnapshot.h"
#include "automation/BStr.h"

namespace vantry::comtest {
namespace {

// StringFromGUID2 writes the braced form, 38 characters and a terminator, so 40 is enough. The
// same text serves as key name and as value data, for example under CLSID and in a TypeLib value.
std::wstring guidText(REFGUID guid) {
    wchar_t value[40] = {};
    ::StringFromGUID2(guid, value, 40);
    return value;
}

// A REG_SZ value under HKEY_CLASSES_ROOT, or nothing when the key or the value is missing.
std::optional<std::wstring> readValue(const std::wstring& key, const wchar_t* name = nullptr) {
    win32::UniqueHKey handle;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS)
        return std::nullopt;
    // Holds up to 1023 characters and a terminator; longer data makes the query fail, which reads
    // as nothing.
    wchar_t data[1024] = {};
    // The size offered is one character short of the buffer. Registry strings may be stored
    // without a terminator, and the last zero left in place still ends the text.
    DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
    // A null `name` reads the key's default value. Another type, REG_EXPAND_SZ included, counts as
    // missing, so callers check the type along with the text.
    if (::RegQueryValueExW(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::wstring(data);
}

// The type library's platform entry that this build of the DLL registers.
const wchar_t* const kPlatform = sizeof(void*) == 8 ? L"win64" : L"win32";

// False means that the key could not be opened for reading, whatever the reason, not strictly that
// it is absent.
bool keyExists(const std::wstring& key) {
    win32::UniqueHKey handle;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

// One row per coclass. The same rows drive the checks after registering, the checks after
// unregistering and the expected snapshot, so a class added to the DLL needs a row here.
// `interfaceName` is used by the snapshot alone, as the default value of the Interface key.
struct ClassKeys {
    const wchar_t* progId;
    const wchar_t* versionedProgId;
    GUID clsid;
    GUID iid;
    const wchar_t* interfaceName;
};
const ClassKeys kClasses[] = {
    {L"Vantry.DBInterface", L"Vantry.DBInterface.1", kDBInterfaceClsid, kDBInterfaceIid, L"_DBInterface"},
    {L"Vantry.ZelvanInfo", L"Vantry.ZelvanInfo.1", kZelvanInfoClsid, kZelvanInfoIid, L"_ZelvanInfo"},
};

// Reads the keys one by one, then asks COM the same questions, since a client depends on the
// lookups working and not just on the text. The checks do not stop at the first mismatch, so one
// run shows every wrong key.
void expectRegistered() {
    const std::wstring libid = guidText(kLibId);
    for (const ClassKeys& c : kClasses) {
        // Narrows by copying each wchar_t into a char, which is right only while the ProgIDs are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        const std::wstring clsid = L"CLSID\\" + guidText(c.clsid);
        // A missing value comes back as nullopt and so never equals the path. The comparison is
        // case-sensitive.
        EXPECT_EQ(vantryDll().path, readValue(clsid + L"\\InprocServer32"));
        EXPECT_EQ(L"Apartment", readValue(clsid + L"\\InprocServer32", L"ThreadingModel"));
        // ProgID names the versioned form and VersionIndependentProgID the plain one; swapping
        // them would change what ProgIDFromCLSID returns below.
        EXPECT_EQ(c.versionedProgId, readValue(clsid + L"\\ProgID"));
        EXPECT_EQ(c.progId, readValue(clsid + L"\\VersionIndependentProgID"));
        EXPECT_EQ(libid, readValue(clsid + L"\\TypeLib"));
        EXPECT_EQ(guidText(c.clsid), readValue(std::wstring(c.progId) + L"\\CLSID"));
        EXPECT_EQ(c.versionedProgId, readValue(std::wstring(c.progId) + L"\\CurVer"));
        EXPECT_EQ(guidText(c.clsid), readValue(std::wstring(c.versionedProgId) + L"\\CLSID"));
        EXPECT_TRUE(keyExists(L"Interface\\" + guidText(c.iid))) << "interface of the type library";

        for (const wchar_t* progId : {c.progId, c.versionedProgId}) {
            CLSID found{};
            EXPECT_EQ(S_OK, ::CLSIDFromProgID(progId, &found));
            EXPECT_TRUE(::IsEqualGUID(c.clsid, found));
        }
        LPOLESTR progId = nullptr;
        EXPECT_EQ(S_OK, ::ProgIDFromCLSID(c.clsid, &progId));
        // On failure `progId` stays null and is compared as empty text; CoTaskMemFree accepts null
        // as well.
        EXPECT_EQ(std::wstring(c.versionedProgId), progId ? progId : L"");
        ::CoTaskMemFree(progId);
    }
    EXPECT_TRUE(keyExists(L"TypeLib\\" + libid + L"\\1.0"));
    // The locale subkey is the LCID in hexadecimal without a prefix, so 409 is the 0x409 loaded
    // below.
    EXPECT_EQ(vantryDll().path, readValue(L"TypeLib\\" + libid + L"\\1.0\\409\\" + kPlatform));
    // The library's own locale, and the neutral one that the marshaler asks for.
    for (LCID lcid : {LCID(0x409), LCID(0)}) {
        ComPtr<ITypeLib> library;
        EXPECT_EQ(S_OK, ::LoadRegTypeLib(kLibId, 1, 0, lcid, library.put())) << "locale " << lcid;
    }
}

// Looks only at the topmost keys, because a subkey cannot exist without its parent. This holds
// only if nobody else has put subkeys there: a foreign one keeps the class key alive.
void expectUnregistered() {
    for (const ClassKeys& c : kClasses) {
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        EXPECT_FALSE(keyExists(L"CLSID\\" + guidText(c.clsid)));
        EXPECT_FALSE(keyExists(c.progId));
        EXPECT_FALSE(keyExists(c.versionedProgId));
        EXPECT_FALSE(keyExists(L"Interface\\" + guidText(c.iid)));
    }
    EXPECT_FALSE(keyExists(L"TypeLib\\" + guidText(kLibId)));
}

TEST(Registration, WritesTheKeysAndUnregistrationRemovesThem) {
    VantryDll& dll = vantryDll();
    // Brings the registry to a known state, whatever ran before.
    ASSERT_EQ(S_OK, dll.unregisterServer());
    expectUnregistered();
    EXPECT_EQ(S_OK, dll.unregisterServer()) << "nothing left to remove is no failure";

    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
    EXPECT_EQ(S_OK, dll.registerServer()) << "registering again rewrites the same keys";
    expectRegistered();

    // A single unregistration has to undo both registrations above; they are not counted.
    ASSERT_EQ(S_OK, dll.unregisterServer());
    expectUnregistered();
    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
}

// The Application log's source Vantry names this DLL, whose messages it holds, and goes with it.
TEST(Registration, TheEventSourceNamesTheDllAndGoesWithIt) {
    VantryDll& dll = vantryDll();
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vantry";
    ASSERT_EQ(S_OK, dll.registerServer());
    wchar_t file[MAX_PATH] = {};
    DWORD size = sizeof file - sizeof file[0];
    DWORD types = 0, typesSize = sizeof types;
    // RegGetValueW accepts RRF_RT_REG_EXPAND_SZ only together with RRF_NOEXPAND. The pair checks
    // that the value has the expandable type and returns its text as stored.
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"EventMessageFile",
                                            RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, file, &size));
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"TypesSupported", RRF_RT_REG_DWORD,
                                            nullptr, &types, &typesSize));
    EXPECT_EQ(0, ::lstrcmpiW(dll.path.c_str(), file)) << file;
    // Error (1), warning (2) and information (4) events together: 1 + 2 + 4 = 7.
    EXPECT_EQ(7u, types);

    ASSERT_EQ(S_OK, dll.unregisterServer());
    win32::UniqueHKey gone;
    // Asks for this exact error, so a key that is still there but cannot be opened fails the test
    // too.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, gone.put()));
    ASSERT_EQ(S_OK, dll.registerServer());  // left registered for the suites that follow
}

// A subkey that the DLL did not write must survive, and with it the class key above it, while the
// DLL's own values and subkeys go. expectUnregistered would fail in that state, so the keys are
// checked singly. The cleanup deletes the subkey first because RegDeleteKeyW refuses a key that
// still has subkeys.
TEST(Registration, UnregistrationLeavesWhatOthersAddedToTheClassKey) {
    VantryDll& dll = vantryDll();
    ASSERT_EQ(S_OK, dll.registerServer());
    const std::wstring clsid = L"CLSID\\" + guidText(kDBInterfaceClsid);
    const std::wstring foreign = clsid + L"\\Implemented Categories";
    win32::UniqueHKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, foreign.c_str(), 0, nullptr, 0,
                                               KEY_WRITE, nullptr, key.put(), nullptr));
    // A deleted key lingers until its last handle is closed, and this one is deleted below.
    key.reset();

    EXPECT_EQ(S_OK, dll.unregisterServer());
    EXPECT_TRUE(keyExists(foreign));
    EXPECT_FALSE(keyExists(clsid + L"\\InprocServer32"));
    EXPECT_FALSE(keyExists(clsid + L"\\ProgID"));
    EXPECT_FALSE(keyExists(clsid + L"\\TypeLib"));
    // The class key itself still exists here, as its foreign subkey shows, so nothing read means
    // that the default value was removed.
    EXPECT_EQ(std::nullopt, readValue(clsid)) << "the class name was ours";
    EXPECT_FALSE(keyExists(L"Vantry.DBInterface"));

    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, foreign.c_str());
    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, clsid.c_str());
    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
}

// Runs regsvr32 silently on the DLL, with /u to unregister; its exit code.
DWORD regsvr32(const std::wstring& dllPath, bool unregister) {
    // /s suppresses the message boxes, which would otherwise hold up the endless wait below. The
    // quotes keep a path with spaces in one piece. The string is not const because CreateProcessW
    // may write to its command line buffer.
    std::wstring command = std::wstring(L"regsvr32.exe /s ") + (unregister ? L"/u " : L"") + L"\"" + dllPath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return static_cast<DWORD>(-1);
    // Owns both handles, so they are closed on return, though the thread's is not otherwise used.
    win32::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Preset to a failure, so that an exit code that could not be read is not taken for regsvr32's
    // 0.
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

// What registering Vantry.dll at `dllPath` adds, in snapshot lines: the classes' keys as we
// write them, and the type library's as the system's RegisterTypeLib writes them.
std::set<std::wstring> expectedRegistration(const std::wstring& dllPath) {
    // Everything before the last backslash: "Z:\build\Vantry.dll" gives "Z:\build", which is
    // expected as HELPDIR.
    const std::wstring folder = dllPath.substr(0, dllPath.find_last_of(L'\\'));
    const std::wstring libid = guidText(kLibId);
    std::set<std::wstring> lines;
    // Adds one line for the key and one for each value, with "@" naming the default value:
    // `Vantry.DBInterface\CurVer`, then `Vantry.DBInterface\CurVer [@] = Vantry.DBInterface.1`.
    // The layout must match registrySnapshot's lines character for character, apart from case.
    auto key = [&](const std::wstring& path, std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) {
        lines.insert(path);
        for (const auto& [name, data] : values) lines.insert(path + L" [" + name + L"] = " + data);
    };
    for (const ClassKeys& c : kClasses) {
        const std::wstring clsid = guidText(c.clsid), classKey = L"CLSID\\" + clsid;
        key(classKey, {{L"@", c.progId}});
        key(classKey + L"\\InprocServer32", {{L"@", dllPath}, {L"ThreadingModel", L"Apartment"}});
        key(classKey + L"\\ProgID", {{L"@", c.versionedProgId}});
        key(classKey + L"\\VersionIndependentProgID", {{L"@", c.progId}});
        key(classKey + L"\\TypeLib", {{L"@", libid}});
        key(c.progId, {{L"@", c.progId}});
        key(std::wstring(c.progId) + L"\\CLSID", {{L"@", clsid}});
        key(std::wstring(c.progId) + L"\\CurVer", {{L"@", c.versionedProgId}});
        key(c.versionedProgId, {{L"@", c.progId}});
        key(std::wstring(c.versionedProgId) + L"\\CLSID", {{L"@", clsid}});

        const std::wstring interfaceKey = L"Interface\\" + guidText(c.iid);
        // The Automation marshaler, which builds proxies from the type library; it finds the
        // library through the interface's TypeLib subkey.
        const std::wstring typeLibraryMarshaler = L"{00020424-0000-0000-C000-000000000046}";
        key(interfaceKey, {{L"@", c.interfaceName}});
        key(interfaceKey + L"\\ProxyStubClsid", {{L"@", typeLibraryMarshaler}});
        key(interfaceKey + L"\\ProxyStubClsid32", {{L"@", typeLibraryMarshaler}});
        key(interfaceKey + L"\\TypeLib", {{L"@", libid}, {L"Version", L"1.0"}});
    }
    const std::wstring library = L"TypeLib\\" + libid;
    // An empty list expects the key without values; a value found there would show up as not
    // expected.
    key(library, {});
    key(library + L"\\1.0", {{L"@", L"Vantry"}});
    key(library + L"\\1.0\\0", {});
    key(library + L"\\1.0\\0\\" + kPlatform, {{L"@", dllPath}});
    key(library + L"\\1.0\\409", {});
    key(library + L"\\1.0\\409\\" + kPlatform, {{L"@", dllPath}});
    key(library + L"\\1.0\\FLAGS", {{L"@", L"8"}});  // LIBFLAG_FHASDISKIMAGE
    key(library + L"\\1.0\\HELPDIR", {{L"@", folder}});
    // A 64-bit process also sees the 32-bit view, as HKEY_CLASSES_ROOT\Wow6432Node: the
    // system registers the library's interfaces in both views, and the library's keys are
    // the same in both.
    if (sizeof(void*) == 8) {
        std::set<std::wstring> view32;
        for (const std::wstring& line : lines) {
            // rfind from position 0 matches only at the start of the line. `TypeLib\{...}\1.0`
            // gains a twin `Wow6432Node\TypeLib\{...}\1.0`, while CLSID and ProgID lines gain
            // none.
            if (line.rfind(L"Interface\\", 0) == 0 || line.rfind(L"TypeLib\\", 0) == 0) view32.insert(L"Wow6432Node\\" + line);
        }
        lines.insert(view32.begin(), view32.end());
    }
    return lines;
}

// Registry names ignore case, and a key keeps the case of whoever made it first.
std::set<std::wstring> folded(const std::set<std::wstring>& lines) {
    // Lowers the whole line, data included, so a difference in the case of a path or a ProgID is
    // not noticed in the snapshot comparison.
    std::set<std::wstring> out;
    for (std::wstring line : lines) {
        ::CharLowerBuffW(line.data(), static_cast<DWORD>(line.size()));
        out.insert(line);
    }
    return out;
}

std::string describe(const std::set<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += "  " + toUtf8(BStr(line.begin(), line.end())) + "\n";
    return text;
}

TEST(Registration, Regsvr32AddsExactlyTheseKeysAndUnregistrationLeavesNothing) {
    VantryDll& dll = vantryDll();
    ASSERT_EQ(S_OK, dll.unregisterServer());
    // Must be taken while unregistered: keys already present would not count as added. The
    // snapshots cover all of HKEY_CLASSES_ROOT, so anything else that writes there during the test
    // shows up as a difference.
    const std::set<std::wstring> before = registrySnapshot(HKEY_CLASSES_ROOT);

    ASSERT_EQ(0u, regsvr32(dll.path, false));
    const std::set<std::wstring> registered = registrySnapshot(HKEY_CLASSES_ROOT);
    const std::set<std::wstring> added = folded(linesAdded(before, registered));
    const std::set<std::wstring> expected = folded(expectedRegistration(dll.path));
    // With the arguments swapped, linesAdded gives the lines that disappeared. An overwritten
    // value counts, since its old line is gone.
    EXPECT_TRUE(linesAdded(registered, before).empty()) << "changed or removed:\n"
                                                        << describe(linesAdded(registered, before));
    EXPECT_TRUE(added == expected) << "added but not expected:\n" << describe(linesAdded(expected, added))
                                   << "expected but not added:\n" << describe(linesAdded(added, expected));

    ASSERT_EQ(0u, regsvr32(dll.path, true));
    const std::set<std::wstring> unregistered = registrySnapshot(HKEY_CLASSES_ROOT);
    // Compared without folding case, as both snapshots come from the same registry and should
    // agree exactly.
    EXPECT_TRUE(unregistered == before) << "left behind:\n" << describe(linesAdded(before, unregistered))
                                        << "removed:\n" << describe(linesAdded(unregistered, before));

    // The DLL has to be registered again for the suites that follow.
    ASSERT_EQ(S_OK, dll.registerServer());
}

}  // namespace
}  // namespace vantry::comtest
