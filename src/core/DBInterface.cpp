// Construction, destruction and the idle timer of DBInterface.
#include "core/DBInterface.h"

#include "automation/TextConversion.h"

#include "core/HostScratch.h"
#include "core/PageTable.h"
#include "hostlink/GuardedHostLink.h"

namespace vantry {

DBInterface::DBInterface() : DBInterface(defaultPlatform()) {}

DBInterface::DBInterface(Platform platform)
    : platform_(std::move(platform)),
      pages_(makeZeroed<PageTable>()),
      scratch_(makeZeroed<HostScratch>()) {
    if (!platform_.host || !platform_.timers || !platform_.events)
        throw AutomationError(hresult::Unexpected, ascii("Incomplete platform"));
    if (!codePageIsSingleByte()) {
        wideNames_ = makeZeroed<WideTagNamePages>();
        for (int16_t p = 0; p < kPageCount; ++p) (*pages_)[p].tags.WideNames = &wideNames_->pages[p];
    }
    host_ = std::make_unique<GuardedHostLink>(platform_.host);
    auto watch = [this](BufferGuard& guard) { host_->watch(guard); };
    scratch_->forEachGuard(watch);
    pages_->forEachGuard(watch);
    PageTimer = platform_.timers->Create([this] { PageTimer_Tick(); });
    if (!PageTimer) throw AutomationError(hresult::Unexpected, ascii("Cannot create the page timer"));
    PageTimer->SetInterval(kIdleInterval);
    PageTimer->SetEnabled(true);
}

DBInterface::~DBInterface() {
    PageTimer->SetEnabled(false);
    PageTimer.reset();  // from here on no tick can arrive
    for (int16_t k = 0; k < pages_->PageCnt; ++k) {
        if ((*pages_)[k].NodeNdx <= 0) continue;
        try {
            DBClose(k);
        } catch (...) {
            // Destruction reports nothing; it closes what it can.
        }
    }
}

void DBInterface::PageTimer_Tick() {
    PageTable& table = *pages_;
    for (int16_t k = 1; k < table.PageCnt; ++k) {
        Page& page = table[k];
        if (page.IdleTicks < kIdleLimit) {
            ++page.IdleTicks;
        } else if (page.NodeNdx > 0) {
            try {
                DBClose(k);
            } catch (...) {
                // A tick has no caller to tell; the page stays as the library left it.
            }
        }
    }
    while (table.PageCnt > 0 && table[table.PageCnt - 1].NodeNdx == 0) --table.PageCnt;
}

}  // namespace vantry
