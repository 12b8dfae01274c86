// One object of Vantry.dll in a single-threaded apartment of its own. The apartment's thread
// creates the object, hands it out marshaled, and then pumps its messages (incoming calls,
// the idle timer's ticks) until the object has no user left, or until the process that
// created it has ended without releasing it. Two pages waiting in GetNextUpdate thus wait
// on two threads and never hold each other up.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/win32/WinHandles.h"
#include "surrogate/ServerLifetime.h"
#include "surrogate/VantryClasses.h"

namespace vantry::surrogate {

// Creates an object of `vantryClass` on a new apartment thread and returns its `riid`
// interface, marshaled into the calling apartment. `client` (may be empty) is the process
// whose death lets the object go. The object counts as a user of `lifetime` while it lives.
HRESULT createInOwnApartment(const VantryClass& vantryClass, REFIID riid,
                             win32::UniqueHandle client, ServerLifetime& lifetime, void** object);

}  // namespace vantry::surrogate
