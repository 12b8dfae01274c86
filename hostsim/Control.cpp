// The hostsim_* control functions.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "Host.h"
#include "ShortAnswers.h"
#include "hostsim.h"

using namespace hostsim;

namespace {

// Must hold the same names as the list in Host.cpp: a name known only here could be asked for, but
// its count would stay 0.
const char* const kEntryPoints[] = {
    "GetNodeNdx", "hciintr", "hcbeuser", "hchdele", "hctintr", "GetLastComMsg", "hcnm2id",
    "hchcrea", "hcgetas", "hcgetre", "hcputas", "ClearWaitTime", "quick_get_block",
    "SetWaitTime", "WaitDone", "hcqupdt", "ClearWaitDone", "HSleep", "hchndnl", "hcientr",
    "hcxdodo", "hcdmove"};

// Exact, case-sensitive match. It keeps a misspelt name from arming a failure that no call would
// ever take.
bool isEntryPoint(const char* name) {
    for (const char* entry : kEntryPoints)
        if (std::strcmp(entry, name) == 0) return true;
    return false;
}

// `text` as a NUL-terminated string in a buffer of `size` bytes, cut to fit.
void copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size < 1) return;
    // One byte is kept for the NUL: "ABCDE" into 4 bytes gives "ABC", and a size of 1 gives an
    // empty string.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The exclusive calls lock shuts out every call, so the node's own lock is not needed. The flag
// can be set before the node is connected, and hciintr then refuses it; ending the node clears it.
int setLink(int32_t node, bool cut) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    Node* entry = host.nodeInUse(node);
    if (!entry) return -1;
    entry->linkCut = cut;
    return 0;
}

}  // namespace

extern "C" {

void hostsim_reset(void) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    host.reset();
    ShortAnswers::instance().reset();
}

int hostsim_set_node_limit(int count) {
    // The upper bound keeps handOutNode inside its tables. Lowering the limit ends no node already
    // handed out above it.
    if (count < 1 || count > kMostNodes) return -1;
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    host.setNodeLimit(count);
    return 0;
}

int hostsim_nodes_in_use(void) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    return host.nodesInUse();
}

int hostsim_cut_link(int32_t node) { return setLink(node, true); }
int hostsim_restore_link(int32_t node) { return setLink(node, false); }

// With passes 2, two calls go through, the third returns status and the fourth goes through again.
// Arming the same entry point again replaces what was armed before.
int hostsim_fail_after(const char* entry, long passes, int16_t status) {
    if (!entry || !isEntryPoint(entry) || passes < 0) return -1;
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    host.armFailure(entry, passes, status);
    return 0;
}

int hostsim_fail_next(const char* entry, int16_t status) { return hostsim_fail_after(entry, 0, status); }

int hostsim_short_after(const char* entry, long passes, int16_t values) {
    if (!entry || passes < 0 || values < 0) return -1;
    std::string name(entry);
    if (name != "hcgetas" && name != "hcgetre") return -1;
    ShortAnswers::instance().arm(std::move(name), passes, values);
    return 0;
}

int hostsim_short_next(const char* entry, int16_t values) { return hostsim_short_after(entry, 0, values); }

int hostsim_spoil_next_create(int16_t position) {
    // 0 is Host's mark for nothing armed, so positions start at 1.
    if (position < 1) return -1;
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    host.armSpoiledCreate(position);
    return 0;
}

int hostsim_handle_count(int32_t node) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    Node* entry = host.nodeInUse(node);
    return entry ? static_cast<int>(entry->handles.size()) : -1;
}

int hostsim_handle_tag(int32_t node, int16_t handle, char* name, int size) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    Node* entry = host.nodeInUse(node);
    if (!entry || handle < 1 || static_cast<size_t>(handle) > entry->handles.size()) return -1;
    int32_t tag = entry->handles[static_cast<size_t>(handle - 1)].tag;
    // The handle exists but was made from an invalid tag id: 0 is returned and the name buffer is
    // left untouched.
    if (tag < 0) return 0;
    copyOut(entry->plant->tagName(tag), name, size);
    return 1;
}

int hostsim_tag_value(int32_t node, const char* name, char* text, int size, double* number) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    Node* entry = host.nodeInUse(node);
    if (!entry || !entry->connected || !name) return -1;
    // Runs the scans due by now, as a call would, so the value is not left over from the last
    // call. The exclusive calls lock stands in for the plant's.
    entry->plant->advanceTo(host.clock().nowMs());
    auto tag = entry->plant->find(name);
    if (!tag) return -1;
    copyOut(entry->plant->text(*tag), text, size);
    std::optional<double> value = entry->plant->number(*tag);
    // Without a number the text is still written, `number` keeps its old content and the result is
    // 0.
    if (value && number) *number = *value;
    return value ? 1 : 0;
}

void hostsim_freeze_clock(int frozen) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    host.clock().freeze(frozen != 0);
}

void hostsim_step_clock(int32_t milliseconds) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    // No scan runs here; the plant catches up when connected or hostsim_tag_value next looks at
    // it.
    host.clock().step(milliseconds);
}

int64_t hostsim_clock_ms(void) {
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    return host.clock().nowMs();
}

long hostsim_call_count(const char* entry) {
    if (!entry || !isEntryPoint(entry)) return -1;
    Host& host = Host::instance();
    std::lock_guard<ReadMostlyLock> lock(host.mutex());
    return host.callCount(entry);
}

// No lock, as the flag is atomic. HSleep reads it just before it sleeps, so a sleep under way is
// not cut short.
void hostsim_instant_sleep(int on) { Host::instance().instantSleep = on != 0; }

}  // extern "C"
