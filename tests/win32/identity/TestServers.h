// The test COM servers of this suite, built into one DLL: a directory client registered
// under the directory client's class, and a metabase provider for the "IIS" moniker.
// Both record every call in one log that the test reads through the exports below.
#pragma once

#include <windows.h>

// {5B1D2C7E-8A41-4F0B-9C36-2E5D7A90B1C4}: the test metabase provider's class.
constexpr CLSID CLSID_TestMetabaseProvider = {0x5B1D2C7E, 0x8A41, 0x4F0B, {0x9C, 0x36, 0x2E, 0x5D, 0x7A, 0x90, 0xB1, 0xC4}};

constexpr wchar_t kTestServersDll[] = L"identity_test_servers.dll";

// Exports (cdecl, undecorated): the calls so far joined by "\n", cleared by the second.
using TestServersLogFn = const wchar_t* (*)();
using TestServersClearLogFn = void (*)();
using TestServersLiveObjectsFn = LONG (*)();  // COM objects of the DLL not yet released
