#include "com/DBInterfaceObject.h"

#include <utility>

#include "com/ComValues.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {
namespace {

using win32::fromBSTR;
using win32::fromVARIANT;

// The core works on 16-bit integers; `short` is the same type under another name.
static_assert(sizeof(short) == sizeof(int16_t), "short must be 16 bits");

// A web server's thread makes one object per request: each takes the tables that the
// thread's last one gave back.
Platform withThreadTables(Platform platform) {
    if (!platform.tables) platform.tables = threadTableBlocks();
    return platform;
}

}  // namespace

DBInterfaceObject::DBInterfaceObject()
    : core_(std::make_unique<vantry::DBInterface>(withThreadTables(defaultPlatform()))) {}

DBInterfaceObject::DBInterfaceObject(Platform platform)
    : core_(std::make_unique<vantry::DBInterface>(withThreadTables(std::move(platform)))) {}

#define ANSWER(name, params, call) VANTRY_DEFINE_ANSWER(DBInterfaceObject, name, params, call)
#define STATEMENT(name, params, call) VANTRY_DEFINE_STATEMENT(DBInterfaceObject, name, params, call)
VANTRY_DB_INTERFACE_ANSWERS(ANSWER)
VANTRY_DEBUG_STATEMENTS(STATEMENT)
#undef ANSWER
#undef STATEMENT

// The two members with a by-ref page index share their in/out handling.
HRESULT DBInterfaceObject::pageBack(int16_t (DBInterface::*member)(int16_t&), short* PageNdx,
                                    short* result, const char* name) {
    return guarded(
        [&] {
            requireOut(PageNdx);
            requireOut(result);
            int16_t page = *PageNdx;
            *result = ((*core_).*member)(page);
            *PageNdx = page;
        },
        name);
}

HRESULT DBInterfaceObject::get_HandleCnt(short* PageNdx, short* result) {
    return pageBack(&DBInterface::HandleCnt, PageNdx, result);
}

// The three read-back members share their in/out handling.
HRESULT DBInterfaceObject::readBack(BStr (DBInterface::*member)(int16_t&, int16_t&), short* Handle,
                                    short* PageNdx, BSTR* result, const char* name) {
    return guarded(
        [&] {
            requireOut(Handle);
            requireOut(PageNdx);
            requireOut(result);
            int16_t handle = *Handle, page = *PageNdx;
            BSTR text = resultString(((*core_).*member)(handle, page));
            *Handle = handle;
            *PageNdx = page;
            *result = text;
        },
        name);
}

HRESULT DBInterfaceObject::RetTagName(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetTagName, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::RetUse(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetUse, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::RetExtra(short* Handle, short* PageNdx, BSTR* result) {
    return readBack(&DBInterface::RetExtra, Handle, PageNdx, result);
}

HRESULT DBInterfaceObject::ClearDBBuf(short* PageNdx, short* result) {
    return pageBack(&DBInterface::ClearDBBuf, PageNdx, result);
}

}  // namespace vantry::com
