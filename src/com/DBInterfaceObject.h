// The COM class DBInterface: its default interface _DBInterface over one core
// vantry::DBInterface, created on (and only ever entered from) its apartment's thread, so
// that the idle timer's ticks come through that thread's message pump.
#pragma once

#include <memory>

#include "Vantry_h.h"
#include "com/AutomationObject.h"
#include "com/InterfaceMembers.h"
#include "core/DBInterface.h"

namespace vantry::com {

struct DBInterfaceTraits {
    static const IID& iid() { return IID__DBInterface; }
    static constexpr const wchar_t* progId = L"Vantry.DBInterface";
    static const MemberTable& members() { return dbInterfaceMembers(); }
};

class DBInterfaceObject final : public AutomationObject<_DBInterface, DBInterfaceTraits> {
public:
    using Traits = DBInterfaceTraits;
    DBInterfaceObject();
    explicit DBInterfaceObject(Platform platform);  // over a core with these services

    HRESULT STDMETHODCALLTYPE get_DefaultDomain(BSTR WebRoot, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE get_AnonymousUser(BSTR WebRoot, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE BeUser(BSTR Domain, BSTR userName, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE get_HandleCnt(short* PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE DBConnect(BSTR CString, short* result) override;
    HRESULT STDMETHODCALLTYPE DBClose(short PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE PageDone(short PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE GetChoice(short Handle, BSTR CurrentChoice, short Direction,
                                        short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE EntryPrompt(short Handle, short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE GetLastErrMsg(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE NewPage(short* result) override;
    HRESULT STDMETHODCALLTYPE RetTagName(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE RetUse(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE RetExtra(short* Handle, short* PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE AddTagName(BSTR TagName, short Detail, short Use, short PageNdx,
                                         short* result) override;
    HRESULT STDMETHODCALLTYPE ClearDBBuf(short* PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE GetTag(short Handle, short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE PutTag(BSTR Data, short Handle, short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE doPutTag(BSTR Data, short Handle, short SubHandle, short PageNdx,
                                       BSTR* result) override;
    HRESULT STDMETHODCALLTYPE NextUpdateNoWait(short PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE GetNextUpdate(short PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE SetDetail(short Handle, short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE doHostKey(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE initHostKey(short Key, short Handle, short SubHandle, short PlotHandle,
                                          short ObjNum, short PlotType, short XLoc, short YLoc,
                                          short PageNdx, short* result) override;
    HRESULT STDMETHODCALLTYPE doSetDetail(short Handle, short SubHandle, short PageNdx,
                                          BSTR* result) override;
    HRESULT STDMETHODCALLTYPE MoveTags(VARIANT FromTagName, VARIANT ToTagName, short Detail,
                                       short PageNdx, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE Test(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE ConnectString(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE CSLen(short* result) override;
    HRESULT STDMETHODCALLTYPE LastComMsg(BSTR* result) override;
    HRESULT STDMETHODCALLTYPE DebugPrint(BSTR strError) override;
    HRESULT STDMETHODCALLTYPE DebugMessage(BSTR strError) override;
    HRESULT STDMETHODCALLTYPE DebugAssert(VARIANT vntExpr) override;

private:
    HRESULT pageBack(int16_t (vantry::DBInterface::*member)(int16_t&), short* PageNdx,
                     short* result);
    HRESULT readBack(BStr (vantry::DBInterface::*member)(int16_t&, int16_t&), short* Handle,
                     short* PageNdx, BSTR* result);

    std::unique_ptr<vantry::DBInterface> core_;
};

}  // namespace vantry::com
