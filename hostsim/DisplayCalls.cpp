// Entry points of the interactive displays: choices, entry prompts, detail requests, moves.
// Handle 0 stands for the connection itself.
#include <algorithm>
#include <string>
#include <string_view>

#include "Call.h"
#include "Exports.h"
#include "Text.h"

using namespace hostsim;

extern "C" {

// Steps the choice shown for a tag to its neighbour without writing anything to the plant. A
// refusal is not a failed call: it returns 0 with the reason in `err`, and leaves `choice` and
// `choiceLen` as they came. The caller must therefore look at `errLen`, which is 0 on success.
// Other return values report bad arguments, the connection or the handle.
int16_t HOSTLINK_CALL hchndnl(int16_t* handle, int16_t* subHandle, int16_t* direction,
                              char* choice, int16_t* choiceLen, char* err, int16_t* errLen,
                              int32_t node) {
    return runCall("hchndnl", [&](Call& call) -> int16_t {
        // Checked before anything else, since the code below reads and writes through these
        // pointers without looking again.
        if (!call.present({handle, subHandle, direction, choice, choiceLen, err, errLen}))
            return HOSTSIM_BAD_ARGUMENT;
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        auto refuse = [&](const std::string& why) -> int16_t {
            putText(err, 120, why, errLen);
            call.note(why);
            return 0;
        };
        if (*handle == 0) return refuse("Handle 0 has no choices: ask with a tag's handle");
        NodeHandle* target = call.handle(*entry, node, *handle, status);
        if (!target) return status;
        // Must come before every use of the tag: tagName and choice index the plant's loops with
        // it, and -1 would fall outside them.
        if (target->tag < 0) return refuse("Handle " + std::to_string(*handle) + " has no tag");
        if (*subHandle != 0)
            return refuse("Sub-handle " + std::to_string(*subHandle) + " is not used by " +
                          entry->plant->tagName(target->tag));
        // The choice shown now is the first choiceLen characters, never more than the buffer.
        size_t shown = static_cast<size_t>(std::clamp<int>(*choiceLen, 0, 600));
        // An empty choice starts from the loop's present mode. From "AUTO" a positive direction
        // gives "CAS", a negative one "MAN", and 0 gives "AUTO" back.
        ChoiceOutcome outcome = entry->plant->choice(target->tag, std::string_view(choice, shown), *direction);
        if (!outcome.ok) return refuse(outcome.text);
        putText(choice, 600, outcome.text, choiceLen);
        *errLen = 0;
        return 0;
    });
}

// Gives the prompt for a tag's entry field, with the field's width in `number1` and its decimals
// in `number2`. There is no error text among the parameters, so a handle without a tag or a used
// sub-handle makes the call fail with a status, where hchndnl would return 0 and a reason.
int16_t HOSTLINK_CALL hcientr(int16_t* handle, int16_t* subHandle, int16_t* number1, char* prompt,
                              int16_t* promptLen, int16_t* number2, int32_t node) {
    return runCall("hcientr", [&](Call& call) -> int16_t {
        if (!call.present({handle, subHandle, number1, prompt, promptLen, number2})) return HOSTSIM_BAD_ARGUMENT;
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        Prompt answer{"Enter tag name", 40, 0};  // handle 0: the page's own entry field
        if (*handle != 0) {
            NodeHandle* target = call.handle(*entry, node, *handle, status);
            if (!target) return status;
            if (target->tag < 0)
                return call.fail(HOSTSIM_BAD_TAG_ID, "handle " + std::to_string(*handle) + " has no tag");
            if (*subHandle != 0)
                return call.fail(HOSTSIM_BAD_ARGUMENT, "sub-handle " + std::to_string(*subHandle) +
                                                           " is not used by " + entry->plant->tagName(target->tag));
            // A read-only tag is no failure: its prompt says so and the width is 0. For FIC101.SP
            // the width is 5, the length of "250.0", with 1 decimal.
            answer = entry->plant->prompt(target->tag);
        }
        putText(prompt, 80, answer.text, promptLen);
        *number1 = answer.width;
        *number2 = answer.decimals;
        return 0;
    });
}

// Describes the connection for handle 0 and otherwise the loop behind the handle: its present
// values go to `reply`, its fixed ranges to `third`. As in hchndnl, a refusal returns 0 and puts
// the reason in `err`, so the lengths tell the two outcomes apart: `errLen` is 0 after an answer,
// `replyLen` is 0 after a refusal.
int16_t HOSTLINK_CALL hcxdodo(int16_t* handle, int16_t* subHandle, char* err, int16_t* errLen,
                              char* reply, int16_t* replyLen, char* third, int32_t* thirdLen,
                              int32_t node) {
    return runCall("hcxdodo", [&](Call& call) -> int16_t {
        if (!call.present({handle, subHandle, err, errLen, reply, replyLen, third, thirdLen}))
            return HOSTSIM_BAD_ARGUMENT;
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        auto answer = [&](const std::string& detail, const std::string& more) -> int16_t {
            int16_t moreLen = 0;
            putText(reply, 255, detail, replyLen);
            // putText reports a 16-bit length while `thirdLen` points to 32 bits, so the length
            // goes through a local and is widened.
            putText(third, 255, more, &moreLen);
            *thirdLen = moreLen;
            *errLen = 0;
            return 0;
        };
        // Writes only `err` and the two 16-bit lengths; `third` and `thirdLen` keep what the
        // caller had in them.
        auto refuse = [&](const std::string& why) -> int16_t {
            putText(err, 255, why, errLen);
            *replyLen = 0;
            call.note(why);
            return 0;
        };
        const Plant& plant = *entry->plant;
        // Answered from the node and the plant's options alone, before any handle is looked up, so
        // it works on a connection that has no handles yet.
        if (*handle == 0)
            return answer("Node " + std::to_string(node) + " on plant " + plant.options().plant + ": " +
                              std::to_string(plant.options().loops) + " loops, " +
                              std::to_string(entry->handles.size()) + " handles" +
                              (entry->user.empty() ? std::string() : ", working as " + entry->user),
                          "seed " + std::to_string(plant.options().seed) + ", scan " +
                              std::to_string(plant.options().scanMs) + " ms");
        NodeHandle* target = call.handle(*entry, node, *handle, status);
        if (!target) return status;
        if (target->tag < 0) return refuse("Handle " + std::to_string(*handle) + " has no tag");
        if (*subHandle != 0)
            return refuse("Sub-handle " + std::to_string(*subHandle) + " is not used by " +
                          plant.tagName(target->tag));
        return answer(plant.detail(target->tag), plant.ranges(target->tag));
    });
}

// Moves a value from one tag to another, both named by identifier blocks and not by handles, so
// the node needs a connection but no handles.
int16_t HOSTLINK_CALL hcdmove(int16_t* detail, int16_t* count, void* tagIdPair, int32_t node) {
    return runCall("hcdmove", [&](Call& call) -> int16_t {
        if (!call.present({count, tagIdPair})) return HOSTSIM_BAD_ARGUMENT;
        // The pair block holds exactly one move: 16 bytes, the source's identifier first.
        if (*count != 1)
            return call.fail(HOSTSIM_BAD_ARGUMENT, "one pair per call, not " + std::to_string(*count));
        int16_t status = 0;
        Node* entry = call.connected(node, status);
        if (!entry) return status;
        const unsigned char* pair = static_cast<const unsigned char*>(tagIdPair);
        // Both identifiers must carry the serial of this node's plant. One from another plant, or
        // from before a reset, is refused even if its tag number would fit.
        auto from = decodeTagId(pair, *entry->plant);
        auto to = decodeTagId(pair + 8, *entry->plant);
        // When neither identifier is valid, the message names the source.
        if (!from || !to)
            return call.fail(HOSTSIM_BAD_TAG_ID, std::string(from ? "target" : "source") +
                                                     " tag id is not of plant " + entry->plant->options().plant);
        WriteOutcome outcome = entry->plant->move(*from, *to);
        // A value that is not a number has a status of its own. The other refusals share one
        // status, and only the text tells them apart.
        if (outcome.error == WriteError::NotNumeric) return call.fail(HOSTSIM_NOT_NUMERIC, outcome.text);
        if (outcome.error != WriteError::None) return call.fail(HOSTSIM_WRITE_REFUSED, outcome.text);
        call.note(entry->plant->tagName(*from) + " moved: " + outcome.text);
        return 0;
    });
}

}  // extern "C"
