// Opening, handing out, releasing and closing the pages of a DBInterface object.
#include <exception>
#include <optional>

#include "core/DBInterface.h"
#include "core/BorrowedCallBuffers.h"
#include "core/PageLink.h"
#include "core/PageSummary.h"
#include "core/PageTable.h"
#include "hostlink/GuardedHostLink.h"
#include "hostlink/HostBuffers.h"
#include "model/CallBuffers.h"
#include "model/Results.h"

namespace vantry {
namespace {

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

// The first fault of a call is the one it raises.
void keep(std::exception_ptr& fault, std::exception_ptr e) {
    if (!fault) fault = e;
}

// A page handed out by NewPage starts its idle time and its detail level afresh.
void refresh(Page& page) {
    page.link.resetIdle();
    page.link.resetDetail();
}

// The message of a failed host call, with the library's text after `prefix`. A bad message
// length is kept as the outcome's fault, for NewPage to raise once its bookkeeping is done,
// so that a connection made is never lost track of.
void say(DBInterface::ConnectOutcome& outcome, const char16_t* prefix, const ConnectMessage& msg,
         int16_t msgLen) {
    try {
        outcome.message = BStr(prefix) + msg.cut(msgLen);
    } catch (const AutomationError&) {
        keep(outcome.fault, std::current_exception());
    }
}

}  // namespace

PageSummary summarize(const PageTable& table) {
    PageSummary summary;
    for (int16_t k = 0; k < table.count(); ++k) {
        const PageConnection& link = table[k].link;
        if (link.node() != 0) ++summary.nodes;
        if (link.isLost()) {
            ++summary.lost;
            continue;
        }
        switch (table.state(k)) {
            case PageState::Ready: ++summary.ready; break;
            case PageState::Closed: ++summary.closed; break;
            case PageState::InUse: ++summary.inUse; break;
            case PageState::Free: break;
        }
    }
    return summary;
}

void DBInterface::publishPages() noexcept {
    if (!platform_.counters) return;
    const PageSummary now = summarize(*pages_);
    publishChange(*platform_.counters, published_, now);
    published_ = now;
}

int16_t DBInterface::DBConnect(const BStr& CString) {
    ConnStr = CString;
    return 0;
}

BStr DBInterface::BeUser(const BStr& Domain, const BStr& userName) {
    BeUserDomain = Domain;
    BeUserName = userName;
    return u"Set";
}

DBInterface::ConnectOutcome DBInterface::DoDBConnect(int16_t k) {
    Page& page = (*pages_)[k];
    // Every text is copied before the first host call: one that the library cannot be handed
    // is refused while nothing has happened yet.
    const bool asUser = !BeUserName.empty();
    BorrowedCallBuffers call = callBuffers();
    CallBuffers& scratch = *call;
    scratch.connectText().put(ConnStr);
    if (asUser) {
        scratch.domainText().put(BeUserDomain);
        scratch.userText().put(BeUserName);
    }

    ConnectOutcome outcome;
    // The incarnation is read before the node is asked for and every call of the attempt is
    // held to it: a node is never recorded with a later incarnation than the one it came from.
    const uint32_t generation = host_->generation();
    GenerationPin pin(*host_, generation);
    page.link.take(host_->GetNodeNdx(), generation);
    if (page.link.node() == 0) {
        outcome.status = 1;
        outcome.message = u"No Open Connections";
        return outcome;
    }
    forgetTags(page);
    // One attempt's calls share one message buffer and one length: a user change refused
    // without a message of its own shows what the opening left there.
    int16_t msgLen = 0;
    openConnection(page, scratch, msgLen, outcome);
    if (outcome.status == 0) {
        // The connection exists from here on: whatever is thrown waits until NewPage has
        // counted the page, as a bad message length does.
        try {
            prepareConnection(page, scratch, asUser, msgLen, outcome);
        } catch (...) {
            keep(outcome.fault, std::current_exception());
        }
    }
    if (outcome.status != 0) endConnection(page, *host_);
    return outcome;
}

void DBInterface::openConnection(Page& page, CallBuffers& scratch, int16_t& msgLen,
                                 ConnectOutcome& outcome) {
    HostText& connect = scratch.connectText();
    ConnectMessage& msg = scratch.freshConnectMsg();
    int32_t mode = 81;
    outcome.status = host_->hciintr(connect.data(), connect.length(), &mode, msg.data(), &msgLen,
                                    page.link.node());
    if (outcome.status != 0) {
        say(outcome, u"DoDBConnect - ", msg, msgLen);
        return;
    }
    page.link.connected();
    outcome.message = u"Last Open OK";
}

// An opened connection starts without handles at the host, and as the user that BeUser set;
// a refused BeUser is reported but keeps the connection.
void DBInterface::prepareConnection(Page& page, CallBuffers& scratch, bool asUser, int16_t& msgLen,
                                    ConnectOutcome& outcome) {
    const int32_t node = page.link.node();
    int16_t count = 0;
    outcome.status = host_->hchdele(&count, node);
    if (outcome.status != 0) {
        // The connection is ended by DoDBConnect: a page left open here would be handed out
        // again as a dead connection.
        page.link.lost();
        outcome.message = u"H_HDELE Sys Err " + decimal(outcome.status);
        return;
    }
    if (!asUser) return;
    HostText& domain = scratch.domainText();
    HostText& user = scratch.userText();
    ConnectMessage& msg = scratch.connectMsgOfAttempt();
    int32_t domainLen = domain.length();
    int32_t userLen = user.length();
    if (host_->hcbeuser(domain.data(), &domainLen, user.data(), &userLen, msg.data(), &msgLen,
                        node) != 0)
        say(outcome, u"DoDBConnect BeUser- ", msg, msgLen);
}

// Connects every Closed page. The result is the highest page that did connect, so that no
// connected page is left to nobody; only when none did is it the last refusal. A refusal
// stays in LastMsg even when a later page connected.
DBInterface::PageChoice DBInterface::reconnectClosedPages() {
    PageTable& table = *pages_;
    PageChoice choice;
    int16_t connected = -1;
    std::optional<BStr> refusal;
    for (int16_t k = 0; k < table.count(); ++k) {
        if (table.state(k) != PageState::Closed) continue;
        // A page whose connection was lost still holds its node at the host: ended once, and
        // given up, before the page asks for a new one. A node of a library that is gone is
        // only given up.
        {
            PageLink link(*host_, table[k]);
            endConnection(table[k], *link);
        }
        ConnectOutcome outcome = DoDBConnect(k);
        report(outcome, choice);
        refresh(table[k]);
        choice.page = k;
        if (outcome.status == 0) {
            connected = k;
        } else {
            choice.status = outcome.status;
            refusal = LastMsg;
        }
        // A fault ends the scan here: a page connected after it would be open with an index
        // that nobody receives.
        if (choice.fault) break;
    }
    if (connected >= 0) {
        choice.page = connected;
        choice.status = 0;
        if (refusal) LastMsg = *refusal;
    }
    return choice;
}

// Takes the first Free page into use, connected; a refused connection leaves it Free.
DBInterface::PageChoice DBInterface::connectFreePage() {
    PageTable& table = *pages_;
    PageChoice choice;
    if (table.full()) return choice;
    const int16_t k = table.count();
    ConnectOutcome outcome = DoDBConnect(k);
    report(outcome, choice);
    choice.page = k;
    choice.status = outcome.status;
    if (outcome.status == 0) {
        refresh(table[k]);
        table.addPage();
    }
    return choice;
}

// Takes the outcome's message as the last one, and its fault for NewPage to raise.
void DBInterface::report(const ConnectOutcome& outcome, PageChoice& choice) {
    if (outcome.message) LastMsg = *outcome.message;
    keep(choice.fault, outcome.fault);
}

int16_t DBInterface::NewPage() {
    const PublishOnReturn publish(*this);
    PageTable& table = *pages_;
    // A page whose library is gone is not Ready, however it stood.
    const uint32_t now = host_->generation();
    for (int16_t k = 0; k < table.count(); ++k) noticeReplacedLibrary(table[k], now);
    // Choose: the highest Ready page wins, so that the lower ones stay for later pages (each
    // Ready page met starts its idle time afresh); else every Closed page is reconnected;
    // else a Free page is taken.
    int16_t ready = -1;
    for (int16_t k = 0; k < table.count(); ++k) {
        if (!table.ready(k)) continue;
        refresh(table[k]);
        ready = k;
    }
    if (ready >= 0) {
        table.handOut(ready);
        return ready;
    }
    PageChoice choice = reconnectClosedPages();
    if (choice.page < 0) {
        if (table.full()) {
            LastMsg = u"Too Many Open Pages";
            return -1;
        }
        choice = connectFreePage();
    }
    // Report: a deferred fault is raised now that every page is counted.
    if (choice.fault) std::rethrow_exception(choice.fault);
    if (choice.status != 0) return negated(choice.status);
    table.handOut(choice.page);
    return choice.page;
}

int16_t DBInterface::PageDone(int16_t PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    const PublishOnReturn publish(*this);
    Page& page = (*pages_)[PageNdx];
    page.link.resetDetail();
    forgetTags(page);
    const int32_t node = page.link.node();
    // Without a connection the host holds no handles of the page: nothing to delete.
    if (node == 0) return PageNdx;
    int16_t count = 0;
    // While the deletion is under way an open page is not Ready (see startCleaning). When it
    // fails, the connection is ended, so that NewPage connects the page afresh. A page whose
    // connection was lost (or never finished opening) stays so, for NewPage to connect afresh.
    PageLink link(*host_, page);
    const bool open = page.link.isOpen();
    if (open) page.link.startCleaning();
    int16_t status = (*link).hchdele(&count, node);
    if (status != 0) {
        endConnection(page, *link);
        return negated(status);
    }
    if (open) page.link.cleaned();
    return PageNdx;
}

int16_t DBInterface::DBClose(int16_t PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    const PublishOnReturn publish(*this);
    Page& page = (*pages_)[PageNdx];
    // A node of a library that is gone is given up without a call: at the library now
    // called it may be another connection's.
    PageLink link(*host_, page);
    // The node is given up before the calls that end it, as endConnection does: a call that
    // throws leaves the page Closed, never Open on a node it no longer owns. A page without a
    // connection is closed already: nothing to end, and nothing to report.
    const int32_t node = page.link.release();
    if (node == 0) return 0;
    int16_t count = 0;
    (*link).hchdele(&count, node);
    return (*link).hctintr(node);
}

int16_t DBInterface::HandleCnt(int16_t& PageNdx) {
    if (!PageTable::inRange(PageNdx)) return -1;
    return (*pages_)[PageNdx].tags.count();
}

}  // namespace vantry
