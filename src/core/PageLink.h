// The host library as the calls of one page reach it. A page's node belongs to the
// incarnation of the library that handed it out; once that incarnation is gone (the host
// bridge was started afresh) the node means nothing, or names another connection, so the
// page is lost for good: its calls answer as a cut link does, none reaches the library, and
// NewPage connects it afresh once it holds no handles.
#pragma once

#include <cstdint>
#include <cstring>

#include "hostlink/GuardedHostLink.h"
#include "hostlink/HostLink.h"
#include "model/Page.h"

namespace vantry {

// What a cut link answers, for a page whose library is gone: a link problem to every poll,
// nothing signalled, and this status (above 256: a link error of the host's side) to every
// other call, with no buffer touched.
constexpr int16_t kGoneLinkStatus = 260;

class GoneLink final : public HostLink {
public:
#define VANTRY_GONE_ANSWER(name, params, args, node) \
    int16_t name params override { return answer(#name); }
    VANTRY_HOST_ENTRIES(VANTRY_GONE_ANSWER)
#undef VANTRY_GONE_ANSWER

private:
    static int16_t answer(const char* entry) {
        if (std::strcmp(entry, "quick_get_block") == 0) return 1;
        if (std::strcmp(entry, "WaitDone") == 0) return 0;
        return kGoneLinkStatus;
    }
};

// Holds the calls that follow to one incarnation of the library, and puts the expectation
// before it back at the end, so that a member run inside a host call leaves the outer one's.
class GenerationPin {
public:
    GenerationPin(HostLink& host, uint32_t generation)
        : host_(host), before_(host.expectGeneration(generation)) {}
    ~GenerationPin() { host_.expectGeneration(before_); }
    GenerationPin(const GenerationPin&) = delete;
    GenerationPin& operator=(const GenerationPin&) = delete;

private:
    HostLink& host_;
    const uint32_t before_;
};

// Marks the page gone when the library that gave its node is no longer the one called: its
// cached values came from that connection, and its node must never reach the new one.
inline void noticeReplacedLibrary(Page& page, uint32_t now) {
    if (page.link.node() == 0 || page.link.isGone() || page.link.generation() == now) return;
    page.link.gone();
    page.cache.emptyBoth();
}

// For the length of one member call: the library for the page's calls, the gone link for a
// page whose library is gone. A live page's calls are held to its incarnation, so a library
// replaced meanwhile refuses them rather than hand the node to its successor.
class PageLink {
public:
    PageLink(GuardedHostLink& host, Page& page) : host_(host) {
        const uint32_t now = host.generation();
        if (now == 0) return;  // a library that is never replaced: nothing to notice or hold
        noticeReplacedLibrary(page, now);
        gone_ = page.link.isGone();
        // Node 0 is no connection of any incarnation: its calls go wherever the library is.
        before_ = host.expectGeneration(page.link.node() != 0 ? page.link.generation() : 0);
        pinned_ = true;
    }
    ~PageLink() {
        if (pinned_) host_.expectGeneration(before_);
    }
    PageLink(const PageLink&) = delete;
    PageLink& operator=(const PageLink&) = delete;

    HostLink& operator*() { return gone_ ? static_cast<HostLink&>(goneLink_) : host_; }

private:
    GuardedHostLink& host_;
    bool gone_ = false;
    bool pinned_ = false;
    uint32_t before_ = 0;
    GoneLink goneLink_;
};

}  // namespace vantry
