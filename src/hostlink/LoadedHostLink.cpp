/*
 * Forwards the virtual calls of HostLink to functions found at run time in a host library loaded
 * by file name. Each forwarding method asks resolve() for the address at its Entry index, casts it
 * to the matching C function type, and passes its arguments and the returned status through
 * unchanged. resolve() loads the library when it is first needed and keeps a pointer to the
 * process's copy in loaded_, so later calls just look up an address. A failed load or lookup
 * leaves as an AutomationError before the host function runs, so the caller's buffers are still
 * untouched.
 */
#include "hostlink/LoadedHostLink.h"

#include <utility>

#include "automation/AutomationError.h"
#include "hostlink/hostlink.h"
#include "platform/ProcessLibrary.h"

namespace vantry {

namespace {

// The order must match LoadedHostLink::Entry, because resolve() uses one number both to look up
// the address and to name the entry in its error. For example, ehctintr is 4 and kEntryNames[4] is
// "hctintr". With two names swapped, a method would call the other's function through the wrong
// type.
constexpr const char* kEntryNames[] = {
    "GetNodeNdx", "hciintr", "hcbeuser", "hchdele", "hctintr", "GetLastComMsg", "hcnm2id",
    "hchcrea", "hcgetas", "hcgetre", "hcputas", "ClearWaitTime", "quick_get_block",
    "SetWaitTime", "WaitDone", "hcqupdt", "ClearWaitDone", "HSleep", "hchndnl", "hcientr",
    "hcxdodo", "hcdmove"};
// Compares counts alone, 22 names against eEntryCount: a missing or extra name stops the build, a
// wrong order does not.
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == LoadedHostLink::eEntryCount);

// Each call below casts the resolved address to the entry point's own C type, taken
// (unevaluated) from its declaration in hostlink.h.

}  // namespace

// Keeps just the file name. Loading waits for the first call, so a missing library does not make
// construction fail.
LoadedHostLink::LoadedHostLink(std::string library) : library_(std::move(library)) {}

// Unloads nothing: loaded_ is a borrowed pointer to a copy that other bindings of the same file
// may still use.
LoadedHostLink::~LoadedHostLink() = default;

void* LoadedHostLink::resolve(Entry entry) {
    if (!loaded_) {
        // A failed load leaves loaded_ null, which is what makes the next call try again.
        loaded_ = ProcessLibrary::load(library_, kEntryNames, eEntryCount);
        if (!loaded_) throw AutomationError(hresult::FileNotFound, ascii("File not found: hostlink"));
    }
    void* address = loaded_->entry(entry);
    // One absent entry fails just the calls that need it; loaded_ stays set and the other entry
    // points keep working.
    if (!address)
        throw AutomationError(hresult::EntryPointNotFound,
                              ascii(std::string("Can't find DLL entry point ") + kEntryNames[entry] +
                                    " in hostlink"));
    return address;
}

// The leading :: selects the C function, since the plain name would find this class's own method.
// The type also carries HOSTLINK_CALL, which is __stdcall on 32-bit Windows, where a mismatched
// convention would upset the stack.
int16_t LoadedHostLink::GetNodeNdx() { return reinterpret_cast<decltype(&::GetNodeNdx)>(resolve(eGetNodeNdx))(); }

// connectLen travels by value, unlike the lengths in hcbeuser, which go by pointer.
int16_t LoadedHostLink::hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                                int16_t* msgLen, int32_t node) {
    return reinterpret_cast<decltype(&::hciintr)>(resolve(ehciintr))(connect, connectLen, mode, msg, msgLen, node);
}

int16_t LoadedHostLink::hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                                 char* msg, int16_t* msgLen, int32_t node) {
    return reinterpret_cast<decltype(&::hcbeuser)>(resolve(ehcbeuser))(domain, domainLen, user, userLen, msg, msgLen, node);
}

int16_t LoadedHostLink::hchdele(int16_t* count, int32_t node) {
    return reinterpret_cast<decltype(&::hchdele)>(resolve(ehchdele))(count, node);
}

int16_t LoadedHostLink::hctintr(int32_t node) { return reinterpret_cast<decltype(&::hctintr)>(resolve(ehctintr))(node); }

int16_t LoadedHostLink::GetLastComMsg(char* msg, int16_t* msgLen) {
    return reinterpret_cast<decltype(&::GetLastComMsg)>(resolve(eGetLastComMsg))(msg, msgLen);
}

int16_t LoadedHostLink::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen,
                                void* tagId, int32_t node) {
    return reinterpret_cast<decltype(&::hcnm2id)>(resolve(ehcnm2id))(name, nameLen, msg, msgLen, tagId, node);
}

// tagIds is untyped, so the compiler cannot check its element size: ids are 8 bytes each, and
// three of them take 24 bytes.
int16_t LoadedHostLink::hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                                int16_t* extras, char* text, int32_t* textLen, char* msg,
                                int16_t* problems, int16_t* statuses, int32_t node) {
    return reinterpret_cast<decltype(&::hchcrea)>(resolve(ehchcrea))(detail, count, tagIds, uses, extras, text, textLen, msg,
                                            problems, statuses, node);
}

int16_t LoadedHostLink::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles,
                                int16_t* statuses, int16_t* returned, char* values,
                                int16_t* lengths, int32_t node) {
    return reinterpret_cast<decltype(&::hcgetas)>(resolve(ehcgetas))(count, bufSize, handles, statuses, returned, values,
                                            lengths, node);
}

int16_t LoadedHostLink::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    return reinterpret_cast<decltype(&::hcgetre)>(resolve(ehcgetre))(count, handles, values, node);
}

// The err and reply pairs have identical types, so swapping them would still compile; the order
// has to follow hostlink.h.
int16_t LoadedHostLink::hcputas(int16_t* handle, int16_t* subHandle, char* value,
                                int32_t* valueLen, char* err, int16_t* errLen, char* reply,
                                int16_t* replyLen, int32_t node) {
    return reinterpret_cast<decltype(&::hcputas)>(resolve(ehcputas))(handle, subHandle, value, valueLen, err, errLen, reply,
                                            replyLen, node);
}

int16_t LoadedHostLink::ClearWaitTime(int32_t node) {
    return reinterpret_cast<decltype(&::ClearWaitTime)>(resolve(eClearWaitTime))(node);
}

int16_t LoadedHostLink::quick_get_block(int32_t node) {
    return reinterpret_cast<decltype(&::quick_get_block)>(resolve(equick_get_block))(node);
}

int16_t LoadedHostLink::SetWaitTime(int32_t node) {
    return reinterpret_cast<decltype(&::SetWaitTime)>(resolve(eSetWaitTime))(node);
}

int16_t LoadedHostLink::WaitDone(int32_t node) { return reinterpret_cast<decltype(&::WaitDone)>(resolve(eWaitDone))(node); }

int16_t LoadedHostLink::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles,
                                int16_t* scratch, int32_t node) {
    return reinterpret_cast<decltype(&::hcqupdt)>(resolve(ehcqupdt))(maxCount, count, handles, scratch, node);
}

int16_t LoadedHostLink::ClearWaitDone(int32_t node) {
    return reinterpret_cast<decltype(&::ClearWaitDone)>(resolve(eClearWaitDone))(node);
}

// The duration goes by pointer, so the caller needs a variable that lives through the call.
int16_t LoadedHostLink::HSleep(int32_t* milliseconds) {
    return reinterpret_cast<decltype(&::HSleep)>(resolve(eHSleep))(milliseconds);
}

int16_t LoadedHostLink::hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction,
                                char* choice, int16_t* choiceLen, char* err, int16_t* errLen,
                                int32_t node) {
    return reinterpret_cast<decltype(&::hchndnl)>(resolve(ehchndnl))(handle, subHandle, direction, choice, choiceLen, err,
                                            errLen, node);
}

int16_t LoadedHostLink::hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1,
                                char* prompt, int16_t* promptLen, int16_t* number2, int32_t node) {
    return reinterpret_cast<decltype(&::hcientr)>(resolve(ehcientr))(handle, subHandle, number1, prompt, promptLen, number2,
                                            node);
}

// thirdLen points to 32 bits while errLen and replyLen point to 16.
int16_t LoadedHostLink::hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                                char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                                int32_t node) {
    return reinterpret_cast<decltype(&::hcxdodo)>(resolve(ehcxdodo))(handle, subHandle, err, errLen, reply, replyLen, third,
                                            thirdLen, node);
}

int16_t LoadedHostLink::hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    return reinterpret_cast<decltype(&::hcdmove)>(resolve(ehcdmove))(detail, count, tagIdPair, node);
}

}  // namespace vantry
