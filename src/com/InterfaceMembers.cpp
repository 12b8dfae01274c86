/*
 * Builds one member table per automation interface by pairing a list of compiled methods with the
 * interface's description in the type library. Each function keeps its list and its table in
 * function statics, so the pairing and its checks run on the first call, and later calls return
 * the same object. A method added to an interface needs its row here as well.
 */
#include "com/InterfaceMembers.h"

#include "Vantry_h.h"
#include "com/TypeLibrary.h"

namespace vantry::com {

// Every method of the interface, each once, in any order: the table joins each to the type
// library's member of its name, which gives the dispatch id, and checks its slot and
// signature there.

const MemberTable& dbInterfaceMembers() {
    using I = _DBInterface;
    // The table demands as many rows as the library has functions, so a row left out or listed
    // twice makes the constructor throw instead of leaving a gap that a script would meet later.
    static const auto codes = std::array{VANTRY_MEMBER(I, get_DefaultDomain),
                                         VANTRY_MEMBER(I, get_AnonymousUser),
                                         VANTRY_MEMBER(I, BeUser),
                                         VANTRY_MEMBER(I, get_HandleCnt),
                                         VANTRY_MEMBER(I, DBConnect),
                                         VANTRY_MEMBER(I, DBClose),
                                         VANTRY_MEMBER(I, PageDone),
                                         VANTRY_MEMBER(I, GetChoice),
                                         VANTRY_MEMBER(I, EntryPrompt),
                                         VANTRY_MEMBER(I, GetLastErrMsg),
                                         VANTRY_MEMBER(I, NewPage),
                                         VANTRY_MEMBER(I, RetTagName),
                                         VANTRY_MEMBER(I, RetUse),
                                         VANTRY_MEMBER(I, RetExtra),
                                         VANTRY_MEMBER(I, AddTagName),
                                         VANTRY_MEMBER(I, ClearDBBuf),
                                         VANTRY_MEMBER(I, GetTag),
                                         VANTRY_MEMBER(I, PutTag),
                                         VANTRY_MEMBER(I, doPutTag),
                                         VANTRY_MEMBER(I, NextUpdateNoWait),
                                         VANTRY_MEMBER(I, GetNextUpdate),
                                         VANTRY_MEMBER(I, SetDetail),
                                         VANTRY_MEMBER(I, doHostKey),
                                         VANTRY_MEMBER(I, initHostKey),
                                         VANTRY_MEMBER(I, doSetDetail),
                                         VANTRY_MEMBER(I, MoveTags),
                                         VANTRY_MEMBER(I, Test),
                                         VANTRY_MEMBER(I, ConnectString),
                                         VANTRY_MEMBER(I, CSLen),
                                         VANTRY_MEMBER(I, LastComMsg),
                                         VANTRY_MEMBER(I, DebugPrint),
                                         VANTRY_MEMBER(I, DebugMessage),
                                         VANTRY_MEMBER(I, DebugAssert)};
    // When the constructor throws, the static stays uninitialised, so the exception reaches the
    // caller and the next call tries again. Once it succeeds, concurrent first callers share the
    // one table.
    static const MemberTable table(interfaceTypes(IID__DBInterface).vtable.get(), codes);
    return table;
}

// Works as dbInterfaceMembers() does, over the smaller interface, with its own statics: a failure
// to build one table does not affect the other.
const MemberTable& zelvanInfoMembers() {
    using I = _ZelvanInfo;
    // The three debugging methods are listed again because each row is tied to the interface I,
    // where they have their own slots.
    static const auto codes =
        std::array{VANTRY_MEMBER(I, NumDataSources), VANTRY_MEMBER(I, OrdoServerName),
                   VANTRY_MEMBER(I, OrdoServer),     VANTRY_MEMBER(I, TraskPort),
                   VANTRY_MEMBER(I, SQLPort),        VANTRY_MEMBER(I, NodeNum),
                   VANTRY_MEMBER(I, DebugPrint),     VANTRY_MEMBER(I, DebugMessage),
                   VANTRY_MEMBER(I, DebugAssert)};
    static const MemberTable table(interfaceTypes(IID__ZelvanInfo).vtable.get(), codes);
    return table;
}

}  // namespace vantry::com
