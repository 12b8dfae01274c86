// DBInterface: the page-session object that a web page script creates to show and change
// live data of the host. Members carry the automation names, in the automation order.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "automation/AutomationError.h"
#include "automation/BStr.h"
#include "automation/Variant.h"
#include "core/PageSummary.h"
#include "core/ZeroedStorage.h"
#include "platform/Platform.h"

// Laid out in columns, and kept so by the formatter:
// clang-format off
namespace vantry {

class BorrowedCallBuffers;
class GuardedHostLink;
struct CallBuffers;
struct Page;
class PageTable;
struct WideTagNamePages;

class DBInterface {
public:
    DBInterface();                              // defaultPlatform()
    explicit DBInterface(Platform platform);
    ~DBInterface();                             // stops the timer, closes pages
    DBInterface(const DBInterface&) = delete;
    DBInterface& operator=(const DBInterface&) = delete;

    Variant DefaultDomain(const BStr& WebRoot);
    Variant AnonymousUser(const BStr& WebRoot);
    BStr    BeUser(const BStr& Domain, const BStr& userName);
    int16_t HandleCnt(int16_t& PageNdx);
    int16_t DBConnect(const BStr& CString);
    int16_t DBClose(int16_t PageNdx);
    int16_t PageDone(int16_t PageNdx);
    BStr    GetChoice(int16_t Handle, const BStr& CurrentChoice, int16_t Direction, int16_t PageNdx);
    BStr    EntryPrompt(int16_t Handle, int16_t PageNdx);
    BStr    GetLastErrMsg();
    int16_t NewPage();
    BStr    RetTagName(int16_t& Handle, int16_t& PageNdx);
    BStr    RetUse(int16_t& Handle, int16_t& PageNdx);
    BStr    RetExtra(int16_t& Handle, int16_t& PageNdx);
    int16_t AddTagName(const BStr& TagName, int16_t Detail, int16_t Use, int16_t PageNdx);
    int16_t ClearDBBuf(int16_t& PageNdx);
    BStr    GetTag(int16_t Handle, int16_t PageNdx);
    BStr    PutTag(const BStr& Data, int16_t Handle, int16_t PageNdx);
    BStr    doPutTag(const BStr& Data, int16_t Handle, int16_t SubHandle, int16_t PageNdx);
    int16_t NextUpdateNoWait(int16_t PageNdx);
    int16_t GetNextUpdate(int16_t PageNdx);
    BStr    SetDetail(int16_t Handle, int16_t PageNdx);
    BStr    doHostKey();
    int16_t initHostKey(int16_t Key, int16_t Handle, int16_t SubHandle, int16_t PlotHandle,
                        int16_t ObjNum, int16_t PlotType, int16_t XLoc, int16_t YLoc, int16_t PageNdx);
    BStr    doSetDetail(int16_t Handle, int16_t SubHandle, int16_t PageNdx);
    BStr    MoveTags(const Variant& FromTagName, const Variant& ToTagName, int16_t Detail, int16_t PageNdx);
    BStr    Test();
    BStr    ConnectString();
    int16_t CSLen();
    BStr    LastComMsg();
    void    DebugPrint(const BStr& strError);
    void    DebugMessage(const BStr& strError);
    void    DebugAssert(const Variant& vntExpr);

private:
    friend struct DBInterfaceProbe;  // tests read the page table through it

public:
    // What connecting a page came to: the host's status, the message for LastMsg (none when
    // the library's message could not be cut) and a fault that waits until NewPage has
    // counted the page: one raised once the connection existed, or a bad message length.
    // A text that cannot be handed to the library is refused at once, before any host call.
    struct ConnectOutcome {
        int16_t status = 0;
        std::optional<BStr> message;
        std::exception_ptr fault;
    };

private:
    // NewPage's choice: the page, the status of its connection and the fault to raise.
    struct PageChoice {
        int16_t page = -1;
        int16_t status = 0;
        std::exception_ptr fault;
    };

    BorrowedCallBuffers callBuffers();
    ConnectOutcome DoDBConnect(int16_t k);
    void openConnection(Page& page, CallBuffers& scratch, int16_t& msgLen, ConnectOutcome& outcome);
    void prepareConnection(Page& page, CallBuffers& scratch, bool asUser, int16_t& msgLen,
                           ConnectOutcome& outcome);
    PageChoice reconnectClosedPages();
    PageChoice connectFreePage();
    void report(const ConnectOutcome& outcome, PageChoice& choice);
    int16_t doAddTagName(const BStr& TagName, int16_t Detail, int16_t Use, int16_t Extra,
                         int16_t PageNdx);
    BStr doEntryPrompt(int16_t Handle, int16_t SubHandle, int16_t PageNdx);
    void PageTimer_Tick();
    BStr readCreatingHandles(Page& page, int16_t Handle);
    // Adds to the process's counters how the pages changed since this object last said so.
    void publishPages() noexcept;
    // Publishes when the member call that may change the pages' states ends, thrown or not.
    class PublishOnReturn {
    public:
        explicit PublishOnReturn(DBInterface& object) : object_(object) {}
        ~PublishOnReturn() { object_.publishPages(); }
        PublishOnReturn(const PublishOnReturn&) = delete;
        PublishOnReturn& operator=(const PublishOnReturn&) = delete;

    private:
        DBInterface& object_;
    };

    Platform platform_;
    // The pages are made with the object and held by a const pointer: they never move nor go
    // while host_, made after them and ended before them, watches their guards. The buffers
    // that the library fills during a call are working storage of the call, as a stack frame
    // would be: each member call borrows them from callBlocks_ (callBuffers()), where the
    // thread's objects share them one call after another.
    const ZeroedPtr<PageTable> pages_;             // every table at full size
    ZeroedPtr<WideTagNamePages> wideNames_;        // only where the code page is multi-byte
    const std::shared_ptr<TableBlocks> callBlocks_;  // platform_.tables, else the thread's
    const std::unique_ptr<GuardedHostLink> host_;  // platform_.host, with every guard checked
    BStr ConnStr;
    BStr BeUserDomain;
    BStr BeUserName;
    BStr LastMsg;
    std::unique_ptr<Timer> PageTimer;
    PageSummary published_;  // what publishPages() last added to platform_.counters
};

}  // namespace vantry
// clang-format on
