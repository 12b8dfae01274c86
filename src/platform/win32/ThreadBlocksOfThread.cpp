// The calling thread's table blocks, in a fiber-local slot whose callback closes them when the
// thread ends. Not a thread_local object with a destructor: freeing the kept blocks from such a
// destructor in this DLL corrupted the heap when several threads ended at once, every time,
// where the slot's callback does the same work safely.
#include <windows.h>

#include "platform/TableBlocks.h"

namespace vantry {
namespace {

using Held = std::shared_ptr<ThreadTableBlocks>;

void WINAPI threadEnds(void* value) {
    Held* held = static_cast<Held*>(value);
    if (!held) return;
    (*held)->close();
    delete held;
}

DWORD blocksSlot() {
    static const DWORD slot = ::FlsAlloc(&threadEnds);
    return slot;
}

}  // namespace

std::shared_ptr<ThreadTableBlocks> threadTableBlocks() {
    const DWORD slot = blocksSlot();
    // Without a slot each object has blocks of its own, freed when it goes.
    if (slot == FLS_OUT_OF_INDEXES) return std::make_shared<ThreadTableBlocks>();
    Held* held = static_cast<Held*>(::FlsGetValue(slot));
    if (!held) {
        auto made = std::make_unique<Held>(std::make_shared<ThreadTableBlocks>());
        if (!::FlsSetValue(slot, made.get())) return *made;
        held = made.release();
    }
    return *held;
}

}  // namespace vantry
