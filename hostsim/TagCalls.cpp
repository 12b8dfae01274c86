// Entry points for tags: resolving names, creating handles, reading and writing values.
#include <algorithm>
#include <string>
#include <string_view>

#include "Call.h"
#include "Exports.h"
#include "ShortAnswers.h"
#include "Text.h"

using namespace hostsim;

namespace {

// Every handle of the list exists on the node; else the status of the first that does not.
int16_t checkHandles(Call& call, Node& node, int32_t nodeNumber, const int16_t* handles, int16_t count) {
    // Callers run this before they use handles[i] - 1 as an index, since handle numbers start at
    // 1. It also comes before any output is written, so a bad handle late in the list leaves the
    // caller's arrays as they were.
    int16_t status = 0;
    for (int16_t i = 0; i < count; ++i)
        if (!call.handle(node, nodeNumber, handles[i], status)) return status;
    return 0;
}

}  // namespace

extern "C" {

int16_t HOSTLINK_CALL hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen,
                              void* tagId, int32_t node) {
    // A name that is not found still returns 0. The caller tells the two cases apart by the
    // message length, which is 0 when the identifier was written.
    return runCall("hcnm2id", [&](Call& call) -> int16_t {
        if (!call.present({nameLen, msg, msgLen, tagId})) return HOSTSIM_BAD_ARGUMENT;
        // A null name is accepted with length 0 and then treated as an empty name.
        if (*nameLen < 0 || (*nameLen > 0 && !name))
            return call.fail(HOSTSIM_BAD_ARGUMENT, "name length " + std::to_string(*nameLen) + " is not valid");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        // Names are case-insensitive; the caller gets them back the way the host spells them.
        std::string spelled = upper(std::string_view(name ? name : "", static_cast<size_t>(*nameLen)));
        // Writes back the characters alone, with no terminator, and does so before the lookup, so
        // the caller's name is in upper case even when the tag is not found.
        std::copy(spelled.begin(), spelled.end(), name);
        std::string_view wanted = trim(spelled);
        // The plant compares names exactly, so it must be given the upper-case, trimmed form.
        auto tag = entry->plant->find(wanted);
        // tagId is left untouched on this path.
        if (!tag) {
            std::string why = "Tag " + clip(wanted, 80) + " is not in plant " + entry->plant->options().plant;
            putText(msg, 255, why, msgLen);
            call.note(why);
            return 0;
        }
        // The plant's serial goes in beside the tag number, as a tag number alone would also fit
        // another plant.
        encodeTagId(tagId, entry->plant->serial(), *tag);
        *msgLen = 0;
        return 0;
    });
}

int16_t HOSTLINK_CALL hchcrea(int16_t* detail, int16_t* count, void* tagIds, int16_t* uses,
                              int16_t* extras, char* text, int32_t* textLen, char* msg,
                              int16_t* problems, int16_t* statuses, int32_t node) {
    // Appends one handle per identifier to the node's list. A handle's number is its position
    // there counted from 1, so a node that holds 10 handles gives the next batch 11, 12 and so on.
    return runCall("hchcrea", [&](Call& call) -> int16_t {
        if (!call.present({count, tagIds, msg, problems, statuses})) return HOSTSIM_BAD_ARGUMENT;
        if (*count < 1)
            return call.fail(HOSTSIM_BAD_ARGUMENT, "cannot create " + std::to_string(*count) + " handles");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        // Cannot wrap below zero as long as batches are limited to the room left, as the minimum
        // below does.
        size_t room = kMostHandlesPerNode - entry->handles.size();
        if (room == 0)
            return call.fail(HOSTSIM_TOO_MANY_HANDLES, "node " + std::to_string(node) + " holds " +
                                                           std::to_string(kMostHandlesPerNode) + " handles already");
        // One call creates at most 400; the caller learns how many from the count.
        int16_t batch = static_cast<int16_t>(std::min<size_t>({size_t(*count), size_t(kMostHandlesPerCreate), room}));
        // Identifiers lie back to back, 8 bytes each.
        const unsigned char* ids = static_cast<const unsigned char*>(tagIds);
        // The position, counted from 1, at which identifiers start to be treated as bad: with 3,
        // the first two are decoded and the rest are not. The default lies beyond the largest
        // batch, so nothing is spoiled.
        const int16_t spoiledFrom = call.host().takeSpoiledCreate().value_or(int16_t(32767));
        int16_t bad = 0, firstBad = 0;
        for (int16_t i = 0; i < batch; ++i) {
            // A handle is made even for a bad identifier, so the numbering stays the caller's.
            NodeHandle handle;
            auto tag = i + 1 < spoiledFrom ? decodeTagId(ids + 8 * i, *entry->plant) : std::nullopt;
            if (tag) {
                handle.tag = *tag;
                // Starts from the version current at creation, not from 0, so values published
                // earlier do not look new to this handle.
                handle.seen = entry->plant->version(*tag);
                statuses[i] = 0;
            } else {
                // Remembers the first bad position, counted from 1, for the message. The handle
                // keeps its default tag, and the calls below treat a tag under 0 as no tag.
                if (bad++ == 0) firstBad = static_cast<int16_t>(i + 1);
                statuses[i] = HOSTSIM_BAD_TAG_ID;
            }
            // Done for good and bad identifiers alike; skipping the bad ones would shift the
            // numbers of all handles after them.
            entry->handles.push_back(handle);
        }
        *count = batch;
        // The call still returns 0 when identifiers are bad; the caller learns of them from
        // statuses and problems. The count is added to what problems already holds: 2 on entry and
        // 3 bad ones give 5.
        if (bad > 0) {
            *problems = static_cast<int16_t>(*problems + bad);
            std::string why = std::to_string(bad) + " of " + std::to_string(batch) +
                              " tag ids are not of plant " + entry->plant->options().plant +
                              " (first at position " + std::to_string(firstBad) + ")";
            // This entry point has no parameter for the message length, but putText needs
            // somewhere to store it.
            int16_t ignored = 0;
            putText(msg, 255, why, &ignored);
            call.note(why);
        }
        return 0;
    });
}

int16_t HOSTLINK_CALL hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles,
                              int16_t* statuses, int16_t* returned, char* values,
                              int16_t* lengths, int32_t node) {
    return runCall("hcgetas", [&](Call& call) -> int16_t {
        if (!call.present({count, bufSize, handles, statuses, returned, values, lengths}))
            return HOSTSIM_BAD_ARGUMENT;
        if (*count < 1 || *bufSize < 1)
            return call.fail(HOSTSIM_BAD_ARGUMENT, "count " + std::to_string(*count) +
                                                       " and buffer size " + std::to_string(*bufSize) +
                                                       " must be above 0");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        // Also settles that the call will succeed before a short answer is taken below; a call
        // that fails here leaves an armed one in place.
        if ((status = checkHandles(call, *entry, node, handles, *count)) != 0) return status;
        // Values go back to back, as many whole values as the buffer holds; a first value
        // longer than the whole buffer is cut, so every call makes progress.
        size_t used = 0, capacity = static_cast<size_t>(*bufSize);
        // Counts values delivered, and stays 0 if a short answer of 0 was armed.
        int16_t fitted = 0;
        // A short answer armed for this call delivers fewer values, and writes only those.
        const int16_t most = ShortAnswers::instance().take("hcgetas").value_or(*count);
        for (int16_t i = 0; i < std::min(*count, most); ++i) {
            const NodeHandle& handle = entry->handles[static_cast<size_t>(handles[i] - 1)];
            // A handle without a tag yields an empty value and its own status, yet still counts as
            // delivered, so one bad handle does not stop the rest.
            std::string value = handle.tag < 0 ? std::string() : entry->plant->text(handle.tag);
            // With room for 10 and values of 5, 4 and 4 characters, two fit (9 used) and the third
            // would need 13, so 2 are returned and the caller asks again from the third.
            if (used + value.size() > capacity) {
                // For the first value nothing is used yet, so cutting it to the capacity fills the
                // buffer exactly.
                if (i > 0) break;
                value.resize(capacity);
            }
            // No separator or terminator is written; the caller splits the buffer by lengths.
            std::copy(value.begin(), value.end(), values + used);
            used += value.size();
            lengths[i] = static_cast<int16_t>(value.size());
            statuses[i] = handle.tag < 0 ? HOSTSIM_BAD_TAG_ID : 0;
            fitted = static_cast<int16_t>(i + 1);
        }
        *returned = fitted;
        return 0;
    });
}

int16_t HOSTLINK_CALL hcgetre(int16_t* count, int16_t* handles, double* values, int32_t node) {
    return runCall("hcgetre", [&](Call& call) -> int16_t {
        if (!call.present({count, handles, values})) return HOSTSIM_BAD_ARGUMENT;
        if (*count < 1) return call.fail(HOSTSIM_BAD_ARGUMENT, "count " + std::to_string(*count) + " must be above 0");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        if ((status = checkHandles(call, *entry, node, handles, *count)) != 0) return status;
        // All or nothing: the values are written only when every handle has a number.
        for (int16_t i = 0; i < *count; ++i) {
            // This pass only checks. The second one dereferences number() without a test and
            // relies on each handle having passed here.
            const NodeHandle& handle = entry->handles[static_cast<size_t>(handles[i] - 1)];
            if (handle.tag < 0)
                return call.fail(HOSTSIM_BAD_TAG_ID, "handle " + std::to_string(handles[i]) + " has no tag");
            // MODE passes, since it has a number; DESC is the field that has none.
            if (!entry->plant->number(handle.tag))
                return call.fail(HOSTSIM_NOT_NUMERIC, entry->plant->tagName(handle.tag) +
                                                          " (handle " + std::to_string(handles[i]) +
                                                          ") is a text tag");
        }
        // A short answer armed for this call lowers the count and fills only that many.
        if (auto most = ShortAnswers::instance().take("hcgetre"))
            *count = std::clamp<int16_t>(*most, 0, *count);
        // Reads the plant again, so a value may be newer than the one checked above.
        for (int16_t i = 0; i < *count; ++i)
            values[i] = *entry->plant->number(entry->handles[static_cast<size_t>(handles[i] - 1)].tag);
        return 0;
    });
}

int16_t HOSTLINK_CALL hcputas(int16_t* handle, int16_t* subHandle, char* value, int32_t* valueLen,
                              char* err, int16_t* errLen, char* reply, int16_t* replyLen,
                              int32_t node) {
    return runCall("hcputas", [&](Call& call) -> int16_t {
        if (!call.present({handle, subHandle, valueLen, err, errLen, reply, replyLen}))
            return HOSTSIM_BAD_ARGUMENT;
        // A null value is accepted with length 0 and reaches the plant as an empty text, which it
        // refuses with a message of its own.
        if (*valueLen < 0 || (*valueLen > 0 && !value))
            return call.fail(HOSTSIM_BAD_ARGUMENT, "value length " + std::to_string(*valueLen) + " is not valid");
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        NodeHandle* target = call.handle(*entry, node, *handle, status);
        if (!target) return status;
        // Ends the call for accepted and refused writes alike, with status 0 for both. The text
        // goes to reply or err and the other length is set to 0, so the caller sees a refusal by
        // errLen being above 0. Failures of the call itself, such as an unknown handle, return a
        // status instead.
        auto answer = [&](bool accepted, const std::string& text) -> int16_t {
            putText(accepted ? reply : err, 120, text, accepted ? replyLen : errLen);
            *(accepted ? errLen : replyLen) = 0;
            call.note(text);
            return 0;
        };
        // The handle exists but was made from a bad identifier, so this is answered as a refused
        // write, not as a failed call.
        if (target->tag < 0) return answer(false, "Handle " + std::to_string(*handle) + " has no tag");
        if (*subHandle != 0)
            return answer(false, "Sub-handle " + std::to_string(*subHandle) + " is not used by " +
                                     entry->plant->tagName(target->tag));
        // The length bounds the text, so the caller's value needs no terminator.
        WriteOutcome outcome = entry->plant->write(target->tag, std::string_view(value ? value : "", static_cast<size_t>(*valueLen)));
        return answer(outcome.error == WriteError::None, outcome.text);
    });
}

}  // extern "C"
