/*
 * Creates the ZelvanInfo core over a platform in which only the directory service is set, and
 * generates the object's members from two macro lists.
 */
#include "com/ZelvanInfoObject.h"

#include "com/ComValues.h"
#include "platform/SystemServices.h"
#include "platform/win32/VariantConversion.h"

namespace vantry::com {

using win32::fromBSTR;

namespace {

// A ZelvanInfo talks to nothing but the directory client.
Platform directoryPlatform() {
    Platform platform;
    platform.directory = systemDirectoryClients();
    return platform;
}

}  // namespace

ZelvanInfoObject::ZelvanInfoObject()
    : core_(std::make_unique<vantry::ZelvanInfo>(directoryPlatform())) {}

// These adapters supply the class name to the lists, and are undefined afterwards to keep such
// short names local.
#define ANSWER(name, params, call) VANTRY_DEFINE_ANSWER(ZelvanInfoObject, name, params, call)
#define STATEMENT(name, params, call) VANTRY_DEFINE_STATEMENT(ZelvanInfoObject, name, params, call)
VANTRY_ZELVAN_INFO_ANSWERS(ANSWER)
VANTRY_DEBUG_STATEMENTS(STATEMENT)
#undef ANSWER
#undef STATEMENT

}  // namespace vantry::com
