/*
 * Stands in for the host library by passing each entry point through the same steps. The method
 * asks record() for a HostCall, notes scalars and buffers as handed in, runs the replaceable
 * function in `on`, and notes the scalars again; methods that take buffers or lists finish in
 * answered(). The constructor fills `on` with defaults that share the host's node, tag and update
 * state. Tests read the recordings by parameter name through a table whose order must match the
 * order in which the methods store things.
 */
#include "support/ScriptedHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vantry::testing {

// Copies at most `size` bytes and adds no terminator, yet reports the full length of the text. A
// text of 200 characters into a buffer of 120 copies 120 bytes and sets the length to 200. A null
// `length` is skipped.
void writeText(char* buffer, size_t size, int16_t* length, std::string_view text) {
    size_t n = std::min(size, text.size());
    std::memcpy(buffer, text.data(), n);
    if (length) *length = static_cast<int16_t>(text.size());
}

// The defaults that need state capture `this`, so they answer from the object that was constructed
// here; a copy of the host would still work on the original's counters and queues.
ScriptedHost::ScriptedHost() {
    // These two are looked up at the time of each read, so a test can change the values alone and
    // keep the default hcgetas and hcgetre.
    asciiValue = [](int16_t h) { return "A" + std::to_string(h); };
    realValue = [](int16_t h) { return h + 0.5; };

    on.GetNodeNdx = [this] { return nextNode++; };
    // The defaults that merely return 0 leave their output arguments as the caller set them, so
    // for those calls intsOut equals the scalars handed in.
    on.hciintr = [](char*, int32_t, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    on.hcbeuser = [](char*, int32_t*, char*, int32_t*, char*, int16_t*, int32_t) { return int16_t(0); };
    on.hchdele = [](int16_t*, int32_t) { return int16_t(0); };
    on.hctintr = [](int32_t) { return int16_t(0); };
    on.GetLastComMsg = [this](char* msg, int16_t* msgLen) {
        writeText(msg, 1000, msgLen, lastComMsg);
        return int16_t(0);
    };
    on.hcnm2id = [this](char*, int16_t*, char*, int16_t*, void* tagId, int32_t) {
        // Zeroed first, because the loop below fills just the low four bytes. The identifier 258
        // (0x0102) is written as 02 01 00 00, followed by zeros.
        TagIdBlock id{};
        int32_t value = nextTagId++;
        for (size_t i = 0; i < 4; ++i) id[i] = static_cast<uint8_t>(value >> (8 * i));
        std::memcpy(tagId, id.data(), id.size());
        return int16_t(0);
    };
    on.hchcrea = [](int16_t*, int16_t*, void*, int16_t*, int16_t*, char*, int32_t*, char*, int16_t*,
                   int16_t*, int32_t) { return int16_t(0); };
    // Packs the values one after another with no separator; `lengths` is what lets the caller
    // split them. `statuses` is not written.
    on.hcgetas = [this](int16_t* count, int32_t* bufSize, int16_t* handles, int16_t*,
                       int16_t* returned, char* values, int16_t* lengths, int32_t) {
        int used = 0;
        int16_t r = 0;
        for (int16_t i = 0; i < *count; ++i) {
            std::string v = asciiValue(handles[i]);
            // Stops at the first value that doesn't fit whole, still with status 0, so the caller
            // learns of the shortfall from `returned`. With handles 7 and 12 and a buffer of 4,
            // "A7" takes 2 bytes, "A12" would need 5 in total, and `returned` is 1.
            if (used + static_cast<int>(v.size()) > *bufSize) break;
            std::memcpy(values + used, v.data(), v.size());
            used += static_cast<int>(v.size());
            lengths[i] = static_cast<int16_t>(v.size());
            ++r;
        }
        *returned = r;
        return int16_t(0);
    };
    on.hcgetre = [this](int16_t* count, int16_t* handles, double* values, int32_t) {
        for (int16_t i = 0; i < *count; ++i) values[i] = realValue(handles[i]);
        return int16_t(0);
    };
    on.hcputas = [](int16_t*, int16_t*, char*, int32_t*, char*, int16_t*, char* reply,
                   int16_t* replyLen, int32_t) {
        writeText(reply, 120, replyLen, "OK");
        return int16_t(0);
    };
    on.ClearWaitTime = [](int32_t) { return int16_t(0); };
    on.quick_get_block = [](int32_t) { return int16_t(0); };
    on.SetWaitTime = [](int32_t) { return int16_t(0); };
    // Waiting updates count as a signal by themselves, so a test can fill pendingUpdates without
    // setting updateSignal.
    on.WaitDone = [this](int32_t) { return int16_t(updateSignal || !pendingUpdates.empty() ? 1 : 0); };
    on.hcqupdt = [this](int16_t* maxCount, int16_t* count, int16_t* handles, int16_t*, int32_t) {
        int16_t n = 0;
        // Takes updates from the front and leaves the rest for the next call: with three waiting
        // and a maxCount of 2, the calls deliver 2, then 1, then 0. A maxCount of zero or less
        // delivers none.
        while (n < *maxCount && !pendingUpdates.empty()) {
            handles[n++] = pendingUpdates.front();
            pendingUpdates.pop_front();
        }
        *count = n;
        return int16_t(0);
    };
    // Lowers the flag but not the queue: WaitDone goes on answering 1 until hcqupdt has emptied
    // pendingUpdates.
    on.ClearWaitDone = [this](int32_t) {
        updateSignal = false;
        return int16_t(0);
    };
    on.HSleep = [](int32_t*) { return int16_t(0); };
    on.hchndnl = [](int16_t*, int16_t*, int16_t*, char*, int16_t*, char*, int16_t*, int32_t) {
        return int16_t(0);
    };
    on.hcientr = [](int16_t*, int16_t*, int16_t*, char*, int16_t*, int16_t*, int32_t) {
        return int16_t(0);
    };
    on.hcxdodo = [](int16_t*, int16_t*, char*, int16_t*, char*, int16_t*, char*, int32_t*, int32_t) {
        return int16_t(0);
    };
    on.hcdmove = [](int16_t*, int16_t*, void*, int32_t) { return int16_t(0); };
}

namespace {

// The names of what each entry point's record keeps, in the order it keeps them: the scalars
// of `ints` and `intsOut`, then the buffers and lists of `bufferAddresses` (the first of
// them also in `buffers`).
struct RecordNames {
    std::string_view entry;
    // A record may hold more ints than are named here: hchcrea appends its extras after the four
    // named scalars, and those are reached by index alone.
    std::vector<std::string_view> ints;
    std::vector<std::string_view> addresses;
};

// A name's index here is the index of its value in the record, so a scalar or buffer added to a
// method below must be added to its row at the same place. Entry points that record nothing but
// their node, such as hctintr, have no row, and a lookup by name on them throws. The table is
// static, so references into it stay valid.
const std::vector<RecordNames>& recordNames() {
    static const std::vector<RecordNames> names = {
        {"GetNodeNdx", {"node"}, {}},
        {"hciintr", {"connectLen", "mode", "msgLen"}, {"connect", "msg"}},
        {"hcbeuser", {"domainLen", "userLen", "msgLen"}, {"domain", "user", "msg"}},
        {"hchdele", {"count"}, {}},
        {"GetLastComMsg", {"msgLen"}, {"msg"}},
        {"hcnm2id", {"nameLen", "msgLen"}, {"name", "msg", "tagId"}},
        {"hchcrea", {"detail", "count", "textLen", "problems"},
         {"text", "msg", "tagIds", "statuses", "uses", "extras"}},
        {"hcgetas", {"count", "bufSize", "returned"}, {"values", "statuses", "lengths", "handles"}},
        {"hcgetre", {"count"}, {"values", "handles"}},
        {"hcputas", {"handle", "subHandle", "valueLen", "errLen", "replyLen"},
         {"value", "err", "reply"}},
        {"hcqupdt", {"maxCount", "count"}, {"handles", "scratch"}},
        {"HSleep", {"milliseconds"}, {}},
        {"hchndnl", {"handle", "subHandle", "direction", "choiceLen", "errLen"}, {"choice", "err"}},
        {"hcientr", {"handle", "subHandle", "number1", "promptLen", "number2"}, {"prompt"}},
        {"hcxdodo", {"handle", "subHandle", "errLen", "replyLen", "thirdLen"},
         {"err", "reply", "third"}},
        {"hcdmove", {"detail", "count"}, {"tagIdPair"}},
    };
    return names;
}

// Throws instead of returning a marker, so a misspelt parameter in a test shows as an error and
// not as some other argument's value.
size_t position(const std::vector<std::string_view>& names, std::string_view entry,
                std::string_view parameter) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == parameter) return i;
    throw std::logic_error(std::string(entry) + " records no " + std::string(parameter));
}

// The argument names of every entry point, as the one entry list writes them.
std::vector<std::string_view> argumentsOf(std::string_view entry) {
    // The macro turns each entry's parenthesised argument list into a string literal, so the views
    // cut from it below outlive this function.
    static const std::vector<std::pair<std::string_view, std::string_view>> rows = {
#define VANTRY_ARGUMENT_NAMES(name, params, args, node) {#name, #args},
        VANTRY_HOST_ENTRIES(VANTRY_ARGUMENT_NAMES)
#undef VANTRY_ARGUMENT_NAMES
    };
    std::vector<std::string_view> names;
    for (const auto& [name, args] : rows) {
        // An entry that the list lacks leaves `names` empty, which makes the caller report all the
        // names it checks for that entry.
        if (name != entry) continue;
        // "(a, b)" becomes "a, b", which the loop splits into "a" and "b" after dropping the
        // leading space. "()" becomes empty and gives no names.
        std::string_view rest = args.substr(1, args.size() - 2);  // inside the parentheses
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            std::string_view one = rest.substr(0, comma);
            while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
            names.push_back(one);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return names;
}

}  // namespace

// Checks one direction: a recorded name that is no argument is reported as "entry.name", while an
// argument that the table doesn't name goes unreported. Order isn't compared either.
std::vector<std::string> recordNamesOutsideTheEntryList() {
    std::vector<std::string> strays;
    for (const RecordNames& record : recordNames()) {
        const std::vector<std::string_view> args = argumentsOf(record.entry);
        auto check = [&](std::string_view name) {
            if (std::find(args.begin(), args.end(), name) == args.end())
                strays.push_back(std::string(record.entry) + "." + std::string(name));
        };
        // GetNodeNdx takes nothing: its record keeps the node it answers.
        if (record.entry != "GetNodeNdx")
            for (std::string_view name : record.ints) check(name);
        for (std::string_view name : record.addresses) check(name);
    }
    return strays;
}

namespace {

// Also throws for the empty entry name of a counting-only record.
const RecordNames& namesOf(std::string_view entry) {
    for (const RecordNames& n : recordNames())
        if (n.entry == entry) return n;
    throw std::logic_error("no names for the record of " + std::string(entry));
}

// Guards against a record that holds less than its row names. That happens when an answer throws
// before intsOut is stored, or when buffer() is asked for a list of which just the address was
// kept, such as the handles of hcgetas.
template <typename T>
const T& at(const std::vector<T>& items, size_t i, std::string_view entry) {
    if (i >= items.size()) throw std::logic_error("the record of " + std::string(entry) + " is short");
    return items[i];
}

}  // namespace

int32_t HostCall::in(std::string_view parameter) const {
    return at(ints, position(namesOf(entry).ints, entry, parameter), entry);
}

// Leaves out unnamed ints such as hchcrea's extras. For GetNodeNdx it throws, since that record
// stores its node in intsOut and nothing in ints.
NamedInts HostCall::ins() const {
    NamedInts named;
    const auto& names = namesOf(entry).ints;
    for (size_t i = 0; i < names.size(); ++i) named[std::string(names[i])] = at(ints, i, entry);
    return named;
}

int32_t HostCall::out(std::string_view parameter) const {
    return at(intsOut, position(namesOf(entry).ints, entry, parameter), entry);
}

// Can use the index from `addresses` because addBuffer appends to both vectors together and the
// methods add plain lists after their buffers. The content is that from before the answer ran, so
// text the library wrote is not in it.
const std::string& HostCall::buffer(std::string_view parameter) const {
    return at(buffers, position(namesOf(entry).addresses, entry, parameter), entry);
}

// The pointer is the caller's own and may dangle once the call has returned to it; after that it
// serves for comparing, not for reading.
const void* HostCall::address(std::string_view parameter) const {
    return at(bufferAddresses, position(namesOf(entry).addresses, entry, parameter), entry);
}

// While calls are kept, the count comes from `calls`, so calls made earlier with keepCalls off are
// not in it; `totals` has both kinds.
size_t ScriptedHost::count(std::string_view entry) const {
    if (!keepCalls) {
        auto total = totals.find(entry);
        return total == totals.end() ? 0 : total->second;
    }
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                             [&](const HostCall& c) { return c.entry == entry; }));
}

std::vector<std::string> ScriptedHost::entries() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.entry);
    return names;
}

// Searches from the newest call back. The reference points into `calls`, so a later recorded call
// or clearCalls() can invalidate it; copy the record to keep it longer.
const HostCall& ScriptedHost::last(std::string_view entry) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->entry == entry) return *it;
    throw std::logic_error("no call of " + std::string(entry));
}

HostCall& ScriptedHost::record(std::string_view entry, int32_t node) {
    // Runs before anything is counted or stored, so a call refused by a throw from here leaves no
    // trace in the totals or in `calls`.
    if (beforeCall) beforeCall(entry);
    ++totalCalls;
    // Looks up by string_view first, so a string for the key is built just once per entry point
    // and not on each call of a long run.
    auto total = totals.find(entry);
    if (total == totals.end()) total = totals.emplace(std::string(entry), 0).first;
    ++total->second;
    if (!keepCalls) {  // long runs only count: one scratch record, no arguments kept
        // The reset leaves `entry` empty, and that is the mark by which addBuffer() and answered()
        // recognise a counting-only record.
        scratch_ = HostCall{};
        return scratch_;
    }
    // Filled by position: the six empty braces are the vectors from `ints` to `ids`, and
    // `expected` lands in `generation`. A field added to HostCall before `generation` needs its
    // place here too.
    calls.push_back(HostCall{std::string(entry), node, {}, {}, {}, {}, {}, {}, expected});
    return calls.back();  // stays valid: answers never call back into the host
}

// Callers store intsOut before coming here, so whatever afterCall writes through the recorded
// addresses reaches the caller but not the record.
int16_t ScriptedHost::answered(const HostCall& call, int16_t status) {
    if (afterCall && !call.entry.empty()) afterCall(call);
    return status;
}

namespace {

// Copies `size` bytes whatever they hold, zero bytes included, so the caller's buffer must really
// be that large. The methods below pass fixed sizes for output buffers, which makes those sizes a
// demand on the code under test while calls are kept.
void addBuffer(HostCall& call, const char* buffer, size_t size) {
    if (call.entry.empty()) return;  // a counting-only record
    call.buffers.emplace_back(buffer, size);
    call.bufferAddresses.push_back(buffer);
}

// Without this a length of -1 would turn into a huge size_t and the copy would run far past the
// buffer.
size_t clampedSize(int32_t n) { return n < 0 ? 0 : static_cast<size_t>(n); }

}  // namespace

int16_t ScriptedHost::GetNodeNdx() {
    HostCall& c = record("GetNodeNdx", 0);
    int16_t s = on.GetNodeNdx();
    // The node goes out as the return value, so it is kept as the single output scalar and read
    // with out("node").
    c.intsOut = {s};
    return s;
}

int16_t ScriptedHost::hciintr(char* connect, int32_t connectLen, int32_t* mode, char* msg,
                              int16_t* msgLen, int32_t node) {
    HostCall& c = record("hciintr", node);
    c.ints = {connectLen, *mode, *msgLen};
    addBuffer(c, connect, clampedSize(connectLen));
    addBuffer(c, msg, 140);
    int16_t s = on.hciintr(connect, connectLen, mode, msg, msgLen, node);
    // connectLen is passed by value and can't change; it is repeated so that both lists share the
    // indexes of one row of names.
    c.intsOut = {connectLen, *mode, *msgLen};
    return answered(c, s);
}

int16_t ScriptedHost::hcbeuser(char* domain, int32_t* domainLen, char* user, int32_t* userLen,
                               char* msg, int16_t* msgLen, int32_t node) {
    HostCall& c = record("hcbeuser", node);
    c.ints = {*domainLen, *userLen, *msgLen};
    addBuffer(c, domain, clampedSize(*domainLen));
    addBuffer(c, user, clampedSize(*userLen));
    addBuffer(c, msg, 140);
    int16_t s = on.hcbeuser(domain, domainLen, user, userLen, msg, msgLen, node);
    c.intsOut = {*domainLen, *userLen, *msgLen};
    return answered(c, s);
}

int16_t ScriptedHost::hchdele(int16_t* count, int32_t node) {
    HostCall& c = record("hchdele", node);
    c.ints = {*count};
    int16_t s = on.hchdele(count, node);
    c.intsOut = {*count};
    // Returns without answered(), because afterCall is meant for entry points that take a buffer
    // or list.
    return s;
}

int16_t ScriptedHost::hctintr(int32_t node) {
    record("hctintr", node);
    return on.hctintr(node);
}

int16_t ScriptedHost::GetLastComMsg(char* msg, int16_t* msgLen) {
    HostCall& c = record("GetLastComMsg", 0);
    c.ints = {*msgLen};
    // The default answer writes up to the same 1000 bytes, so the two sizes have to change
    // together.
    addBuffer(c, msg, 1000);
    int16_t s = on.GetLastComMsg(msg, msgLen);
    c.intsOut = {*msgLen};
    return answered(c, s);
}

int16_t ScriptedHost::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen,
                              void* tagId, int32_t node) {
    HostCall& c = record("hcnm2id", node);
    c.ints = {*nameLen, *msgLen};
    addBuffer(c, name, clampedSize(*nameLen));
    addBuffer(c, msg, 255);
    // Kept as an address alone, after both buffers: adding it earlier would shift the shared
    // indexes of `buffers` and `bufferAddresses`.
    c.bufferAddresses.push_back(tagId);
    int16_t s = on.hcnm2id(name, nameLen, msg, msgLen, tagId, node);
    c.intsOut = {*nameLen, *msgLen};
    return answered(c, s);
}

int16_t ScriptedHost::hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                              int16_t* extras, char* text, int32_t* textLen, char* msg,
                              int16_t* problems, int16_t* statuses, int32_t node) {
    HostCall& c = record("hchcrea", node);
    c.ints = {*detail, *count, *textLen, *problems};
    addBuffer(c, text, clampedSize(*textLen));
    addBuffer(c, msg, 255);
    // These four follow the order of the name table, not that of the parameters.
    c.bufferAddresses.push_back(tagIds);
    c.bufferAddresses.push_back(statuses);
    c.bufferAddresses.push_back(uses);
    c.bufferAddresses.push_back(extras);
    // The lists are copied just for kept calls, which spares long runs the work. A count of zero
    // or less copies nothing.
    if (keepCalls) {
        auto* ids = static_cast<const TagIdBlock*>(tagIds);
        for (int16_t k = 0; k < *count; ++k) {
            c.handles.push_back(uses[k]);
            c.ids.push_back(ids[k]);
        }
        // With a count of 2, `ints` ends up with six items: the four named scalars, then the
        // extras at indexes 4 and 5.
        for (int16_t k = 0; k < *count; ++k) c.ints.push_back(extras[k]);
    }
    int16_t s = on.hchcrea(detail, count, tagIds, uses, extras, text, textLen, msg, problems,
                          statuses, node);
    c.intsOut = {*detail, *count, *textLen, *problems};
    return answered(c, s);
}

int16_t ScriptedHost::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles,
                              int16_t* statuses, int16_t* returned, char* values,
                              int16_t* lengths, int32_t node) {
    HostCall& c = record("hcgetas", node);
    c.ints = {*count, *bufSize, *returned};
    // A negative count is taken as 0, since `handles + count` would otherwise lie before `handles`
    // and give assign() a reversed range. The recorded count keeps the negative value.
    if (keepCalls) c.handles.assign(handles, handles + std::max<int16_t>(*count, 0));
    addBuffer(c, values, clampedSize(*bufSize));
    c.bufferAddresses.push_back(statuses);
    c.bufferAddresses.push_back(lengths);
    c.bufferAddresses.push_back(handles);
    int16_t s = on.hcgetas(count, bufSize, handles, statuses, returned, values, lengths, node);
    c.intsOut = {*count, *bufSize, *returned};
    return answered(c, s);
}

int16_t ScriptedHost::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    HostCall& c = record("hcgetre", node);
    c.ints = {*count};
    if (keepCalls) c.handles.assign(handles, handles + std::max<int16_t>(*count, 0));
    // The values are doubles, so just their address is kept; address("values") works here, while
    // buffer("values") throws.
    c.bufferAddresses.push_back(values);
    c.bufferAddresses.push_back(handles);
    int16_t s = on.hcgetre(count, handles, values, node);
    c.intsOut = {*count};
    return answered(c, s);
}

int16_t ScriptedHost::hcputas(int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen,
                              char* err, int16_t* errLen, char* reply, int16_t* replyLen,
                              int32_t node) {
    HostCall& c = record("hcputas", node);
    c.ints = {*handle, *subHandle, *valueLen, *errLen, *replyLen};
    addBuffer(c, value, clampedSize(*valueLen));
    // Both message buffers are copied at a fixed size and not by errLen or replyLen, so the record
    // shows the whole space that was handed in.
    addBuffer(c, err, 120);
    addBuffer(c, reply, 120);
    int16_t s = on.hcputas(handle, subHandle, value, valueLen, err, errLen, reply, replyLen, node);
    c.intsOut = {*handle, *subHandle, *valueLen, *errLen, *replyLen};
    return answered(c, s);
}

int16_t ScriptedHost::ClearWaitTime(int32_t node) {
    record("ClearWaitTime", node);
    return on.ClearWaitTime(node);
}

int16_t ScriptedHost::quick_get_block(int32_t node) {
    record("quick_get_block", node);
    return on.quick_get_block(node);
}

int16_t ScriptedHost::SetWaitTime(int32_t node) {
    record("SetWaitTime", node);
    return on.SetWaitTime(node);
}

int16_t ScriptedHost::WaitDone(int32_t node) {
    record("WaitDone", node);
    return on.WaitDone(node);
}

int16_t ScriptedHost::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles,
                              int16_t* scratch, int32_t node) {
    HostCall& c = record("hcqupdt", node);
    c.ints = {*maxCount, *count};
    c.bufferAddresses.push_back(handles);
    c.bufferAddresses.push_back(scratch);
    int16_t s = on.hcqupdt(maxCount, count, handles, scratch, node);
    c.intsOut = {*maxCount, *count};
    // The handles are output here, so they are copied after the answer. The clamp bounds that copy
    // when a test's answer sets an absurd count: -1 copies none and 5000 copies 1201, while
    // intsOut keeps the count as set.
    int16_t delivered = std::clamp<int16_t>(*count, 0, 1201);
    if (keepCalls) c.handles.assign(handles, handles + delivered);
    return answered(c, s);
}

int16_t ScriptedHost::ClearWaitDone(int32_t node) {
    record("ClearWaitDone", node);
    return on.ClearWaitDone(node);
}

int16_t ScriptedHost::HSleep(int32_t* milliseconds) {
    // Keeps no scalars from after the call, so in("milliseconds") works and out("milliseconds")
    // throws. The default answer returns at once without sleeping.
    record("HSleep", 0).ints = {*milliseconds};
    return on.HSleep(milliseconds);
}

int16_t ScriptedHost::hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction,
                              char* choice, int16_t* choiceLen, char* err, int16_t* errLen,
                              int32_t node) {
    HostCall& c = record("hchndnl", node);
    c.ints = {*handle, *subHandle, *direction, *choiceLen, *errLen};
    // Recorded at full size whatever choiceLen says, so a test can also see what lies beyond the
    // stated length.
    addBuffer(c, choice, 600);
    addBuffer(c, err, 120);
    int16_t s = on.hchndnl(handle, subHandle, direction, choice, choiceLen, err, errLen, node);
    c.intsOut = {*handle, *subHandle, *direction, *choiceLen, *errLen};
    return answered(c, s);
}

int16_t ScriptedHost::hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1,
                              char* prompt, int16_t* promptLen, int16_t* number2, int32_t node) {
    HostCall& c = record("hcientr", node);
    c.ints = {*handle, *subHandle, *number1, *promptLen, *number2};
    addBuffer(c, prompt, 80);
    int16_t s = on.hcientr(handle, subHandle, number1, prompt, promptLen, number2, node);
    c.intsOut = {*handle, *subHandle, *number1, *promptLen, *number2};
    return answered(c, s);
}

int16_t ScriptedHost::hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                              char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                              int32_t node) {
    HostCall& c = record("hcxdodo", node);
    c.ints = {*handle, *subHandle, *errLen, *replyLen, *thirdLen};
    addBuffer(c, err, 255);
    addBuffer(c, reply, 255);
    addBuffer(c, third, 255);
    int16_t s = on.hcxdodo(handle, subHandle, err, errLen, reply, replyLen, third, thirdLen, node);
    c.intsOut = {*handle, *subHandle, *errLen, *replyLen, *thirdLen};
    return answered(c, s);
}

int16_t ScriptedHost::hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    HostCall& c = record("hcdmove", node);
    c.ints = {*detail, *count};
    auto* ids = static_cast<const TagIdBlock*>(tagIdPair);
    // Reads two identifiers whatever `count` says, and with keepCalls off as well, so tagIdPair
    // must point at two whole blocks.
    c.ids = {ids[0], ids[1]};
    c.bufferAddresses.push_back(tagIdPair);
    int16_t s = on.hcdmove(detail, count, tagIdPair, node);
    c.intsOut = {*detail, *count};
    return answered(c, s);
}

}  // namespace vantry::testing
