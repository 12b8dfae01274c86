// What this library's statically linked runtime takes when the library is loaded, given
// back when it is freed. The runtime keeps, per load, a thread-local storage slot, a record
// (with two handles) for the thread that loaded it and an exception-handling reserve, and
// frees none of them on unload: a process that loaded and freed the library once per object
// ran out of slots after about a thousand loads and was ended by the runtime.
//
// Three steps, in the order in which the loader runs them as the library is freed:
//  1. The thread-local storage callbacks run first. Ours comes before the runtime's and
//     detaches the calling thread from the runtime, as the thread's exit would have; the
//     runtime's own detach that follows then frees the record with the rest of its memory.
//     (Other threads that used the library detached as they ended.)
//  2. The static destructors run; ours comes last and frees the exception-handling reserve.
//  3. It then frees every slot that the runtime took. Each TlsAlloc of this library goes
//     through `trackedTlsAlloc`: the import's address is defined here, so the linker binds
//     the library's calls to it, and it notes the slot.
#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;  // the runtime's exception-handling reserve, freed
}

extern "C" const IMAGE_TLS_DIRECTORY _tls_used;  // this module's thread-local storage directory
extern "C" IMAGE_DOS_HEADER __ImageBase;         // this module

namespace {

constexpr LONG kMostSlots = 16;  // the runtime takes one; room for a few more
DWORD slots[kMostSlots];
LONG slotsTaken = 0;

// Looked up on each call, without a guarded static: the guard itself would need the
// runtime's thread support, which is what calls here first.
DWORD WINAPI trackedTlsAlloc() {
    using TlsAllocFunction = DWORD(WINAPI*)();
    const auto systemTlsAlloc = reinterpret_cast<TlsAllocFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "TlsAlloc")));
    if (!systemTlsAlloc) return TLS_OUT_OF_INDEXES;
    DWORD slot = systemTlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return slot;
    LONG index = ::InterlockedIncrement(&slotsTaken) - 1;
    if (index < kMostSlots) slots[index] = slot;
    return slot;
}

void WINAPI detachCallingThread(PVOID module, DWORD reason, PVOID);

// Step 1: placed ahead of the runtime's callbacks (the loader runs them in section order).
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK detachCallback = detachCallingThread;

// Only when the library is freed: as the process ends (`reserved` set) nothing is reused.
void WINAPI detachCallingThread(PVOID module, DWORD reason, PVOID reserved) {
    if (reason != DLL_PROCESS_DETACH || reserved != nullptr) return;
    auto callback = reinterpret_cast<const PIMAGE_TLS_CALLBACK*>(_tls_used.AddressOfCallBacks);
    for (; callback && *callback; ++callback) {
        if (*callback != detachCallingThread) (*callback)(module, DLL_THREAD_DETACH, nullptr);
    }
}

// Steps 2 and 3: a destructor function runs after the destructors of static objects.
__attribute__((destructor)) void releaseRuntime() {
    __gnu_cxx::__freeres();
    LONG taken = slotsTaken < kMostSlots ? slotsTaken : kMostSlots;
    for (LONG i = 0; i < taken; ++i) ::TlsFree(slots[i]);
    slotsTaken = 0;
}

}  // namespace

// The import's address slot for TlsAlloc, as the linker names it: decorated for i686's
// stdcall, plain on x86_64, which has one calling convention. A name that matches no import
// would leave the runtime's slots untracked, and each free would keep one.
#if defined(_WIN64)
extern "C" DWORD(WINAPI* const hostsimTlsAllocImport)() __asm__("__imp_TlsAlloc");
#else
extern "C" DWORD(WINAPI* const hostsimTlsAllocImport)() __asm__("__imp__TlsAlloc@0");
#endif
extern "C" DWORD(WINAPI* const hostsimTlsAllocImport)() = trackedTlsAlloc;
