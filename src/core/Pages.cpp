// Opening, handing out, releasing and closing the pages of a DBInterface object.
#include <exception>
#include <optional>

#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "hostlink/GuardedHostLink.h"
#include "hostlink/HostBuffers.h"
#include "model/HostScratch.h"
#include "model/Results.h"

namespace vantry {
namespace {

// Cuts a connection message, or keeps the fault of a bad message length for NewPage to raise
// once its bookkeeping is done, so that a connection made is never lost track of.
std::optional<BStr> messageOrFault(const HostBuffer<140>& msg, int16_t msgLen,
                                   std::exception_ptr& fault) {
    try {
        return msg.cut(msgLen);
    } catch (const AutomationError&) {
        if (!fault) fault = std::current_exception();
        return std::nullopt;
    }
}

// Ends the page's connection, its status ignored. The node is given up before the call that
// ends it; the page is then Closed, to be connected afresh by NewPage. Node 0 is no
// connection: nothing goes to the library for it.
void endConnection(Page& page, HostLink& host) {
    const int32_t node = page.link.release();
    if (node != 0) host.hctintr(node);
}

// A page without tags and without queued updates.
void forgetTags(Page& page) {
    page.updates.clear();
    page.tags.forget();
}

}  // namespace

int16_t DBInterface::DBConnect(const BStr& CString) {
    ConnStr = CString;
    return 0;
}

BStr DBInterface::BeUser(const BStr& Domain, const BStr& userName) {
    BeUserDomain = Domain;
    BeUserName = userName;
    return u"Set";
}

int16_t DBInterface::DoDBConnect(int16_t k, std::exception_ptr& fault) {
    HostLink& host = *host_;
    Page& page = (*pages_)[k];
    // Every text is copied before the first host call: one that the library cannot be handed
    // is refused while nothing has happened yet.
    const bool asUser = !BeUserName.empty();
    HostText& connect = scratch_->texts[0].put(ConnStr);
    HostText& domain = scratch_->texts[1];
    HostText& user = scratch_->texts[2];
    if (asUser) {
        domain.put(BeUserDomain);
        user.put(BeUserName);
    }
    HostBuffer<140>& msg = scratch_->connectMsg.clear();
    int16_t msgLen = 0;
    int16_t status = 0;

    page.link.take(host.GetNodeNdx());
    const int32_t node = page.link.node();

    if (node == 0) {
        LastMsg = u"No Open Connections";
        status = 1;
    } else {
        forgetTags(page);

        int32_t mode = 81;
        status = host.hciintr(connect.data(), connect.length(), &mode, msg.data(), &msgLen, node);
        if (status != 0) {
            if (auto text = messageOrFault(msg, msgLen, fault)) LastMsg = u"DoDBConnect - " + *text;
        } else {
            page.link.connected();
            LastMsg = u"Last Open OK";
            // The connection exists from here on: whatever is thrown waits until NewPage has
            // counted the page, as a bad message length does.
            try {
                int16_t count = 0;
                status = host.hchdele(&count, node);
                if (status != 0) {
                    // The connection is ended below: a page left open here would be handed
                    // out again as a dead connection.
                    page.link.lost();
                    LastMsg = u"H_HDELE Sys Err " + decimal(status);
                } else if (asUser) {
                    int32_t domainLen = domain.length();
                    int32_t userLen = user.length();
                    int16_t s = host.hcbeuser(domain.data(), &domainLen, user.data(), &userLen,
                                              msg.data(), &msgLen, node);
                    if (s != 0) {
                        if (auto text = messageOrFault(msg, msgLen, fault))
                            LastMsg = u"DoDBConnect BeUser- " + *text;
                    }
                }
            } catch (...) {
                if (!fault) fault = std::current_exception();
            }
        }
    }

    if (status != 0) endConnection(page, host);
    return status;
}

int16_t DBInterface::NewPage() {
    PageTable& table = *pages_;
    const int16_t count = table.count();
    int16_t chosen = -1;
    int16_t status = 0;
    std::exception_ptr fault;

    auto handOut = [&](int16_t k) {
        chosen = k;
        table[k].link.resetIdle();
        table[k].link.resetDetail();
    };

    for (int16_t k = 0; k < count; ++k)
        if (table.ready(k)) handOut(k);

    if (chosen < 0) {
        // Every reconnectable page is connected. The result is the highest page that did
        // connect, so that no connected page is left to nobody; only when none did is it the
        // last refusal. A refusal stays in LastMsg even when a later page connected.
        int16_t connected = -1;
        std::optional<BStr> refusal;
        for (int16_t k = 0; k < count; ++k) {
            if (!table.reconnectable(k)) continue;
            // A page whose connection was lost still holds its node at the host: ended
            // once, and given up, before the page asks for a new one.
            endConnection(table[k], *host_);
            const int16_t s = DoDBConnect(k, fault);
            handOut(k);
            if (s == 0) {
                connected = k;
            } else {
                status = s;
                refusal = LastMsg;
            }
            // A fault ends the scan here: a page connected after it would be open with
            // an index that nobody receives.
            if (fault) break;
        }
        if (connected >= 0) {
            chosen = connected;
            status = 0;
            if (refusal) LastMsg = *refusal;
        }
    }

    if (chosen < 0) {
        if (table.full()) {
            LastMsg = u"Too Many Open Pages";
            return -1;
        }
        int16_t k = table.count();
        status = DoDBConnect(k, fault);
        chosen = k;
        if (status == 0) {
            handOut(k);
            table.addPage();
        }
    }

    if (fault) std::rethrow_exception(fault);
    return status != 0 ? negated(status) : chosen;
}

int16_t DBInterface::PageDone(int16_t PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    Page& page = (*pages_)[PageNdx];
    const bool wasOpen = page.link.isOpen();
    page.link.resetDetail();
    forgetTags(page);
    const int32_t node = page.link.node();
    // Without a connection the host holds no handles of the page: nothing to delete.
    if (node == 0) return PageNdx;
    int16_t count = 0;
    // Until the deletion succeeds the host may still hold the old handles, which new tags
    // would be numbered after: the page is not handed out again as Ready. When it fails, the
    // connection is ended, so that NewPage connects the page afresh. A page whose connection
    // was lost stays so, for NewPage to connect afresh.
    page.link.lost();
    int16_t status = host_->hchdele(&count, node);
    if (status != 0) {
        endConnection(page, *host_);
        return negated(status);
    }
    if (wasOpen) page.link.connected();
    return PageNdx;
}

int16_t DBInterface::DBClose(int16_t PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    Page& page = (*pages_)[PageNdx];
    const int32_t node = page.link.node();
    // A page without a connection is closed already: nothing to end, and nothing to report.
    if (node == 0) {
        page.link.release();
        return 0;
    }
    int16_t count = 0;
    host_->hchdele(&count, node);
    int16_t status = host_->hctintr(node);
    page.link.release();
    return status;
}

int16_t DBInterface::HandleCnt(int16_t& PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    return (*pages_)[PageNdx].tags.count();
}

}  // namespace vantry
