// DBInterface: construction, destruction and the idle timer, and the members that call
// into the subsystems, each with the page check that the member makes.
#include "core/DBInterface.h"

#include "automation/TextConversion.h"
#include "core/BorrowedCallBuffers.h"
#include "core/PageLink.h"
#include "core/PageTable.h"
#include "displays/HostDisplays.h"
#include "hostlink/GuardedHostLink.h"
#include "identity/WebSiteIdentity.h"
#include "model/CallBuffers.h"
#include "tags/TagReading.h"
#include "tags/TagRegistration.h"
#include "tags/TagWriting.h"
#include "tags/UpdatePolling.h"

namespace vantry {

DBInterface::DBInterface() : DBInterface(defaultPlatform()) {}

DBInterface::DBInterface(Platform platform)
    : platform_(std::move(platform)),
      pages_(makeZeroed<PageTable>(platform_.tables.get())),
      callBlocks_(platform_.tables ? platform_.tables : threadTableBlocks()),
      host_(
          std::make_unique<GuardedHostLink>(platform_.host, platform_.trace, platform_.counters)) {
    if (!platform_.host || !platform_.timers || !platform_.events)
        throw AutomationError(hresult::Unexpected, ascii("Incomplete platform"));
    if (!codePageIsSingleByte()) {
        wideNames_ = makeZeroed<WideTagNamePages>(platform_.tables.get());
        for (int16_t p = 0; p < kPageCount; ++p)
            (*pages_)[p].tags.keepWideNamesIn(&wideNames_->pages[static_cast<size_t>(p)]);
    }
    auto watch = [this](BufferGuard& guard) { host_->watch(guard); };
    pages_->forEachGuard(watch);
    {
        // Borrowing once here also makes the thread's block while a failure still fails the
        // construction, not the first call.
        BorrowedCallBuffers call = callBuffers();
        const auto* base = reinterpret_cast<const unsigned char*>(&*call);
        call->forEachGuard([this, base](BufferGuard& guard) {
            host_->watchInCallBlock(
                static_cast<size_t>(reinterpret_cast<const unsigned char*>(&guard) - base));
        });
    }
    PageTimer = platform_.timers->Create([this] { PageTimer_Tick(); });
    if (!PageTimer)
        throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    PageTimer->SetInterval(kIdleInterval);
    PageTimer->SetEnabled(true);
}

DBInterface::~DBInterface() {
    PageTimer->SetEnabled(false);
    PageTimer.reset();  // from here on no tick can arrive
    for (int16_t k = 0; k < pages_->count(); ++k) {
        if ((*pages_)[k].link.node() <= 0) continue;
        try {
            DBClose(k);
        } catch (...) {
            // Destruction reports nothing; it closes what it can.
        }
    }
    // The object's pages leave the counters with it.
    if (platform_.counters) publishChange(*platform_.counters, published_, PageSummary{});
}

BorrowedCallBuffers DBInterface::callBuffers() { return BorrowedCallBuffers(*callBlocks_, *host_); }

void DBInterface::PageTimer_Tick() {
    const PublishOnReturn publish(*this);
    PageTable& table = *pages_;
    for (int16_t k = 0; k < table.count(); ++k) {
        if (!PageTable::closesWhenIdle(k)) continue;
        Page& page = table[k];
        if (page.link.idleTick() && page.link.node() > 0) {
            try {
                DBClose(k);
            } catch (...) {
                // A tick has no caller to tell; DBClose has closed the page already.
            }
        }
    }
    table.dropClosedTail();
}

// ---- identity ----

Variant DBInterface::DefaultDomain(const BStr& WebRoot) {
    return siteDefaultDomain(platform_, WebRoot);
}

Variant DBInterface::AnonymousUser(const BStr& WebRoot) {
    return siteAnonymousUser(platform_, WebRoot);
}

// ---- tags ----

namespace {

// The read-back members accept handles 1 to 1201 on pages 0 to 5; anything else would lie
// outside the tables.
bool validEntry(int16_t handle, int16_t page) {
    return PageTable::inRange(page) && TagTable::hasEntry(handle);
}

// What the update members answer for a page outside those in use: a failure for one that a
// script was handed and the idle timer then closed and trimmed, else "nothing changed".
int16_t updateOutsideTheCount(const PageTable& table, int16_t page) {
    return table.handedOutAndTrimmed(page) ? int16_t(-1) : int16_t(0);
}

// A read of a page of a library that can be replaced, out of the refresh path.
[[gnu::noinline]] BStr readThroughPageLink(Page& page, GuardedHostLink& host,
                                           CallBuffersOnDemand& scratch, int16_t handle) {
    PageLink link(host, page);
    return readTag(page, *link, scratch, handle);
}

constexpr int kWaitPolls = 20;       // polls of one GetNextUpdate
constexpr int32_t kPollPause = 500;  // milliseconds between them

}  // namespace

int16_t DBInterface::AddTagName(const BStr& TagName, int16_t Detail, int16_t Use, int16_t PageNdx) {
    return doAddTagName(TagName, Detail, Use, Use == kSumUse ? kSumExtra : int16_t(0), PageNdx);
}

int16_t DBInterface::doAddTagName(const BStr& TagName, int16_t Detail, int16_t Use, int16_t Extra,
                                  int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return -5;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return registerTag(page, *link, *callBuffers(), TagName, Detail, Use, Extra);
}

BStr DBInterface::RetTagName(int16_t& Handle, int16_t& PageNdx) {
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    return (*pages_)[PageNdx].tags.name(Handle);
}

BStr DBInterface::RetUse(int16_t& Handle, int16_t& PageNdx) {
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    return decimal((*pages_)[PageNdx].tags.use(Handle));
}

BStr DBInterface::RetExtra(int16_t& Handle, int16_t& PageNdx) {
    if (!validEntry(Handle, PageNdx)) return kInvalidEntry;
    return decimal((*pages_)[PageNdx].tags.extra(Handle));
}

int16_t DBInterface::ClearDBBuf(int16_t& PageNdx) {
    if (PageTable::inRange(PageNdx)) (*pages_)[PageNdx].cache.emptyBoth();
    return 0;
}

// Without the stack protector's check, as readTag: the path of every refresh holds no buffer.
__attribute__((no_stack_protector)) BStr DBInterface::GetTag(int16_t Handle, int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return kInvalidEntry;
    Page& page = (*pages_)[PageNdx];
    if (page.tags.hasPending()) return readCreatingHandles(page, Handle);
    BorrowedCallBuffersOnDemand scratch(*callBlocks_, *host_);
    // The path of every refresh: a library that is never replaced has no generation to look
    // at, and its reads go as they always did.
    if (host_->generation() == 0) return readTag(page, *host_, scratch, Handle);
    return readThroughPageLink(page, *host_, scratch, Handle);
}

// The first read after registrations creates their handles: the page is in use from then on.
[[gnu::noinline]] BStr DBInterface::readCreatingHandles(Page& page, int16_t Handle) {
    const PublishOnReturn publish(*this);
    BorrowedCallBuffersOnDemand scratch(*callBlocks_, *host_);
    return readThroughPageLink(page, *host_, scratch, Handle);
}

BStr DBInterface::PutTag(const BStr& Data, int16_t Handle, int16_t PageNdx) {
    return doPutTag(Data, Handle, 0, PageNdx);
}

BStr DBInterface::doPutTag(const BStr& Data, int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return kInvalidEntry;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return writeTag(page, *link, *callBuffers(), Data, Handle, SubHandle);
}

int16_t DBInterface::NextUpdateNoWait(int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return updateOutsideTheCount(*pages_, PageNdx);
    const PublishOnReturn publish(*this);  // a poll that finds the link cut loses the page
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return nextUpdate(page, *link, *callBuffers());
}

int16_t DBInterface::GetNextUpdate(int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return updateOutsideTheCount(*pages_, PageNdx);
    const PublishOnReturn publish(*this);  // a poll that finds the link cut loses the page
    int16_t result = 0;
    if (!startUpdateCall((*pages_)[PageNdx], result)) return result;
    // A tick or a call let through by the pump may close, trim or release pages: the page is
    // checked again before every poll.
    for (int poll = 0;
         poll < kWaitPolls && pages_->inUse(PageNdx) && (*pages_)[PageNdx].tags.created() > 0;
         ++poll) {
        {
            Page& page = (*pages_)[PageNdx];
            PageLink link(*host_, page);
            result = PollUpdates(page, *link, *callBuffers());
            if (result != 0) return result;
        }
        platform_.events->PumpPending();
        int32_t pause = kPollPause;
        host_->HSleep(&pause);
    }
    // A tick let through by the pump may have closed and trimmed the page meanwhile.
    return updateOutsideTheCount(*pages_, PageNdx);
}

// ---- displays ----

BStr DBInterface::GetChoice(int16_t Handle, const BStr& CurrentChoice, int16_t Direction,
                            int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return kInvalidDisplayPage;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return getChoice(page, *link, *callBuffers(), Handle, CurrentChoice, Direction);
}

BStr DBInterface::EntryPrompt(int16_t Handle, int16_t PageNdx) {
    return doEntryPrompt(Handle, 0, PageNdx);
}

BStr DBInterface::doEntryPrompt(int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return kInvalidDisplayPage;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return entryPrompt(page, *link, *callBuffers(), Handle, SubHandle);
}

BStr DBInterface::SetDetail(int16_t Handle, int16_t PageNdx) {
    return doSetDetail(Handle, 0, PageNdx);
}

BStr DBInterface::doSetDetail(int16_t Handle, int16_t SubHandle, int16_t PageNdx) {
    if (!pages_->inUse(PageNdx)) return kInvalidDetailPage;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return detailRequest(page, *link, *callBuffers(), Handle, SubHandle);
}

BStr DBInterface::MoveTags(const Variant& FromTagName, const Variant& ToTagName, int16_t Detail,
                           int16_t PageNdx) {
    // The page's state is not checked, but a page outside the table has no node to read.
    if (!PageTable::inRange(PageNdx)) return kInvalidDisplayPage;
    Page& page = (*pages_)[PageNdx];
    PageLink link(*host_, page);
    return moveTags(page, *link, *callBuffers(), FromTagName, ToTagName, Detail);
}

// Host keys take their arguments and do nothing.
int16_t DBInterface::initHostKey(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                                 int16_t, int16_t) {
    return 0;
}

BStr DBInterface::doHostKey() { return BStr(); }

}  // namespace vantry
