// The log and object count shared by the test servers inside the DLL.
#pragma once

#include <windows.h>

#include <string>

namespace testservers {

void record(const std::wstring& call);
void objectCreated();
void objectReleased();

// The thread's identity right now: " as visitor" while impersonating, " as process" otherwise.
std::wstring currentIdentity();

// The class objects of the two servers; `handled` tells whether `clsid` was theirs.
HRESULT directoryClassObject(REFCLSID clsid, REFIID iid, void** out, bool* handled);
HRESULT metabaseClassObject(REFCLSID clsid, REFIID iid, void** out, bool* handled);

}  // namespace testservers
