/*
 * Pairs the methods of each automation interface, listed in code, with the type library's
 * description of that interface, and shares one finished table per interface. A method's place in
 * its list is its slot, against which MemberTable's constructor checks the library's function at
 * the same table offset.
 */
#include "com/InterfaceMembers.h"

#include "Vantry_h.h"
#include "com/TypeLibrary.h"

namespace vantry::com {

// Only the methods, in virtual-table order: the type library gives each slot its name,
// dispatch id and kind.

const MemberTable& dbInterfaceMembers() {
    using I = _DBInterface;
    // Keep the interface's order: neighbours with one signature, such as RetUse and RetExtra,
    // would pass the signature check even when swapped.
    static constexpr auto codes =
        memberCodes<&I::get_DefaultDomain, &I::get_AnonymousUser, &I::BeUser, &I::get_HandleCnt,
                    &I::DBConnect, &I::DBClose, &I::PageDone, &I::GetChoice, &I::EntryPrompt,
                    &I::GetLastErrMsg, &I::NewPage, &I::RetTagName, &I::RetUse, &I::RetExtra,
                    &I::AddTagName, &I::ClearDBBuf, &I::GetTag, &I::PutTag, &I::doPutTag,
                    &I::NextUpdateNoWait, &I::GetNextUpdate, &I::SetDetail, &I::doHostKey,
                    &I::initHostKey, &I::doSetDetail, &I::MoveTags, &I::Test, &I::ConnectString,
                    &I::CSLen, &I::LastComMsg, &I::DebugPrint, &I::DebugMessage, &I::DebugAssert>();
    // If the constructor throws, the static stays uninitialised and the next call tries again.
    static const MemberTable table(interfaceTypes(IID__DBInterface).vtable.get(), codes);
    return table;
}

const MemberTable& zelvanInfoMembers() {
    using I = _ZelvanInfo;
    static constexpr auto codes =
        memberCodes<&I::NumDataSources, &I::OrdoServerName, &I::OrdoServer, &I::TraskPort,
                    &I::SQLPort, &I::NodeNum, &I::DebugPrint, &I::DebugMessage, &I::DebugAssert>();
    static const MemberTable table(interfaceTypes(IID__ZelvanInfo).vtable.get(), codes);
    return table;
}

}  // namespace vantry::com
