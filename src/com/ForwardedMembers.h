// The members of the two automation interfaces that only pass their arguments on to the core,
// listed once: the class declarations and the definitions are both generated from these rows.
// Each row gives the member's name in the interface, its parameter list (the [out, retval]
// result named `result`), and the core call that answers it, written with the conversions
// its arguments need. ANSWERS rows store the core's answer in `result`; STATEMENTS rows have
// no result. The members with by-reference shorts are written out by hand beside them.
//
//   #define ROW(name, params, call) ...
//   VANTRY_DB_INTERFACE_ANSWERS(ROW)
#pragma once

// Laid out in columns, and kept so by the formatter:
// clang-format off
#define VANTRY_DB_INTERFACE_ANSWERS(X)                                                          \
    X(get_DefaultDomain, (BSTR WebRoot, VARIANT* result), DefaultDomain(fromBSTR(WebRoot)))     \
    X(get_AnonymousUser, (BSTR WebRoot, VARIANT* result), AnonymousUser(fromBSTR(WebRoot)))     \
    X(BeUser, (BSTR Domain, BSTR userName, BSTR* result),                                       \
      BeUser(fromBSTR(Domain), fromBSTR(userName)))                                             \
    X(DBConnect, (BSTR CString, short* result), DBConnect(fromBSTR(CString)))                   \
    X(DBClose, (short PageNdx, short* result), DBClose(PageNdx))                                \
    X(PageDone, (short PageNdx, short* result), PageDone(PageNdx))                              \
    X(GetChoice, (short Handle, BSTR CurrentChoice, short Direction, short PageNdx, BSTR* result), \
      GetChoice(Handle, fromBSTR(CurrentChoice), Direction, PageNdx))                           \
    X(EntryPrompt, (short Handle, short PageNdx, BSTR* result), EntryPrompt(Handle, PageNdx))   \
    X(GetLastErrMsg, (BSTR* result), GetLastErrMsg())                                           \
    X(NewPage, (short* result), NewPage())                                                      \
    X(AddTagName, (BSTR TagName, short Detail, short Use, short PageNdx, short* result),        \
      AddTagName(fromBSTR(TagName), Detail, Use, PageNdx))                                      \
    X(GetTag, (short Handle, short PageNdx, BSTR* result), GetTag(Handle, PageNdx))             \
    X(PutTag, (BSTR Data, short Handle, short PageNdx, BSTR* result),                           \
      PutTag(fromBSTR(Data), Handle, PageNdx))                                                  \
    X(doPutTag, (BSTR Data, short Handle, short SubHandle, short PageNdx, BSTR* result),        \
      doPutTag(fromBSTR(Data), Handle, SubHandle, PageNdx))                                     \
    X(NextUpdateNoWait, (short PageNdx, short* result), NextUpdateNoWait(PageNdx))              \
    X(GetNextUpdate, (short PageNdx, short* result), GetNextUpdate(PageNdx))                    \
    X(SetDetail, (short Handle, short PageNdx, BSTR* result), SetDetail(Handle, PageNdx))       \
    X(doHostKey, (BSTR* result), doHostKey())                                                   \
    X(initHostKey,                                                                              \
      (short Key, short Handle, short SubHandle, short PlotHandle, short ObjNum,                \
       short PlotType, short XLoc, short YLoc, short PageNdx, short* result),                   \
      initHostKey(Key, Handle, SubHandle, PlotHandle, ObjNum, PlotType, XLoc, YLoc, PageNdx))   \
    X(doSetDetail, (short Handle, short SubHandle, short PageNdx, BSTR* result),                \
      doSetDetail(Handle, SubHandle, PageNdx))                                                  \
    X(MoveTags, (VARIANT FromTagName, VARIANT ToTagName, short Detail, short PageNdx,           \
                 BSTR* result),                                                                 \
      MoveTags(fromVARIANT(FromTagName), fromVARIANT(ToTagName), Detail, PageNdx))              \
    X(Test, (BSTR* result), Test())                                                             \
    X(ConnectString, (BSTR* result), ConnectString())                                           \
    X(CSLen, (short* result), CSLen())                                                          \
    X(LastComMsg, (BSTR* result), LastComMsg())

// The debugging members, the same on both interfaces.
#define VANTRY_DEBUG_STATEMENTS(X)                                                              \
    X(DebugPrint, (BSTR strError), DebugPrint(fromBSTR(strError)))                              \
    X(DebugMessage, (BSTR strError), DebugMessage(fromBSTR(strError)))                          \
    X(DebugAssert, (VARIANT vntExpr), DebugAssert(debugArgument(vntExpr)))

#define VANTRY_ZELVAN_INFO_ANSWERS(X)                                                           \
    X(NumDataSources, (BSTR Zelvan_Server, VARIANT* result),                                    \
      NumDataSources(fromBSTR(Zelvan_Server)))                                                  \
    X(OrdoServerName, (short Ndx, BSTR* result), OrdoServerName(Ndx))                           \
    X(OrdoServer, (short Ndx, BSTR* result), OrdoServer(Ndx))                                   \
    X(TraskPort, (short Ndx, BSTR* result), TraskPort(Ndx))                                     \
    X(SQLPort, (short Ndx, BSTR* result), SQLPort(Ndx))                                         \
    X(NodeNum, (short Ndx, BSTR* result), NodeNum(Ndx))

// The declaration of a listed member, inside its class.
#define VANTRY_DECLARE_MEMBER(name, params, call) HRESULT STDMETHODCALLTYPE name params override;

// The definitions of listed members of `Class`, whose core is `core_`.
#define VANTRY_DEFINE_ANSWER(Class, name, params, call) \
    HRESULT Class::name params {                        \
        return answer(result, [&] { return core_->call; }); \
    }
#define VANTRY_DEFINE_STATEMENT(Class, name, params, call) \
    HRESULT Class::name params {                           \
        return guarded([&] { core_->call; });               \
    }
// clang-format on
