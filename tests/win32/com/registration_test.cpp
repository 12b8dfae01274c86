// DllRegisterServer writes the class, ProgID and type library keys; DllUnregisterServer
// removes exactly those. The suite leaves the DLL registered for the tests that follow.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ComClient.h"
#include "InterfaceTables.h"

namespace vantry::comtest {
namespace {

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
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
    if (::RegQueryValueExW(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::wstring(data);
}

bool keyExists(const std::wstring& key) {
    win32::UniqueHKey handle;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

struct ClassKeys {
    const wchar_t* progId;
    GUID clsid;
    GUID iid;
};
const ClassKeys kClasses[] = {
    {L"Vantry.DBInterface", kDBInterfaceClsid, kDBInterfaceIid},
    {L"Vantry.ZelvanInfo", kZelvanInfoClsid, kZelvanInfoIid},
};

void expectRegistered() {
    const std::wstring libid = guidText(kLibId);
    for (const ClassKeys& c : kClasses) {
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        const std::wstring clsid = L"CLSID\\" + guidText(c.clsid);
        EXPECT_EQ(vantryDll().path, readValue(clsid + L"\\InprocServer32"));
        EXPECT_EQ(L"Apartment", readValue(clsid + L"\\InprocServer32", L"ThreadingModel"));
        EXPECT_EQ(c.progId, readValue(clsid + L"\\ProgID"));
        EXPECT_EQ(libid, readValue(clsid + L"\\TypeLib"));
        EXPECT_EQ(guidText(c.clsid), readValue(std::wstring(c.progId) + L"\\CLSID"));
        EXPECT_TRUE(keyExists(L"Interface\\" + guidText(c.iid))) << "interface of the type library";

        CLSID found{};
        EXPECT_EQ(S_OK, ::CLSIDFromProgID(c.progId, &found));
        EXPECT_TRUE(::IsEqualGUID(c.clsid, found));
    }
    EXPECT_TRUE(keyExists(L"TypeLib\\" + libid + L"\\1.0"));
    ComPtr<ITypeLib> library;
    EXPECT_EQ(S_OK, ::LoadRegTypeLib(kLibId, 1, 0, 0x409, library.put()));
}

void expectUnregistered() {
    for (const ClassKeys& c : kClasses) {
        SCOPED_TRACE(std::string(c.progId, c.progId + wcslen(c.progId)));
        EXPECT_FALSE(keyExists(L"CLSID\\" + guidText(c.clsid)));
        EXPECT_FALSE(keyExists(c.progId));
        EXPECT_FALSE(keyExists(L"Interface\\" + guidText(c.iid)));
    }
    EXPECT_FALSE(keyExists(L"TypeLib\\" + guidText(kLibId)));
}

TEST(Registration, WritesTheKeysAndUnregistrationRemovesThem) {
    VantryDll& dll = vantryDll();
    ASSERT_EQ(S_OK, dll.unregisterServer());
    expectUnregistered();
    EXPECT_EQ(S_OK, dll.unregisterServer()) << "nothing left to remove is no failure";

    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
    EXPECT_EQ(S_OK, dll.registerServer()) << "registering again rewrites the same keys";
    expectRegistered();

    ASSERT_EQ(S_OK, dll.unregisterServer());
    expectUnregistered();
    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
}

TEST(Registration, UnregistrationLeavesWhatOthersAddedToTheClassKey) {
    VantryDll& dll = vantryDll();
    ASSERT_EQ(S_OK, dll.registerServer());
    const std::wstring clsid = L"CLSID\\" + guidText(kDBInterfaceClsid);
    const std::wstring foreign = clsid + L"\\Implemented Categories";
    win32::UniqueHKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, foreign.c_str(), 0, nullptr, 0,
                                               KEY_WRITE, nullptr, key.put(), nullptr));
    key.reset();

    EXPECT_EQ(S_OK, dll.unregisterServer());
    EXPECT_TRUE(keyExists(foreign));
    EXPECT_FALSE(keyExists(clsid + L"\\InprocServer32"));
    EXPECT_FALSE(keyExists(clsid + L"\\ProgID"));
    EXPECT_FALSE(keyExists(clsid + L"\\TypeLib"));
    EXPECT_FALSE(keyExists(L"Vantry.DBInterface"));

    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, foreign.c_str());
    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, clsid.c_str());
    ASSERT_EQ(S_OK, dll.registerServer());
    expectRegistered();
}

}  // namespace
}  // namespace vantry::comtest
