/*
 * Answers the host calls with results steered by fuzz bytes. Every call first asks hostile(): on a
 * quiet turn it gives a plain good answer, otherwise it takes buffer contents, counts or return
 * values from the input. The reported lengths and counts need not match what was written. All
 * calls draw from the one reader in_, so the order of calls, and of the draws inside them, decides
 * what an input means. Once the bytes are used up, every call is quiet.
 */
#include "fuzz/HostileHost.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "automation/AutomationError.h"

namespace vantry::fuzz {
namespace {

int16_t writeText(char* buffer, size_t size, const std::string& text) {
    size_t n = std::min(size, text.size());
    std::memcpy(buffer, text.data(), n);
    return static_cast<int16_t>(text.size());
}

}  // namespace

// Spends one byte per call: 0 to 127 is a quiet turn, 128 to 254 a bad answer, and 255 throws as
// if the library lacked the function.
bool HostileHost::hostile() {
    if (in_.empty()) return false;
    uint8_t mode = in_.byte();
    if (mode == 255) throw AutomationError(hresult::EntryPointNotFound, u"Can't find DLL entry point");
    return mode >= 128;
}

// Writes one stretch somewhere in the buffer and leaves the rest as the caller had it. With size
// 140, a first byte of 150 gives offset 150 % 141 = 9, and a second of 200 is cut to the 131 bytes
// that remain. The + 1 allows an offset equal to size, which writes nothing.
void HostileHost::fill(char* buffer, size_t size) {
    size_t offset = in_.byte() % (size + 1);
    std::string bytes = in_.bytes(std::min<size_t>(in_.byte(), size - offset));
    std::memcpy(buffer + offset, bytes.data(), bytes.size());
}

int16_t HostileHost::GetNodeNdx() {
    if (hostile()) return in_.smallInt16();
    // Starts again at 1 after 1000, so a long run cannot overflow the counter.
    if (nextNode_ > 1000) nextNode_ = 1;
    return nextNode_++;
}

int16_t HostileHost::hciintr(char*, int32_t, int32_t*, char* msg, int16_t* msgLen, int32_t) {
    if (!hostile()) return 0;
    fill(msg, 140);
    *msgLen = length();
    return status();
}

int16_t HostileHost::hcbeuser(char*, int32_t*, char*, int32_t*, char* msg, int16_t* msgLen, int32_t) {
    if (!hostile()) return 0;
    fill(msg, 140);
    *msgLen = length();
    return status();
}

int16_t HostileHost::hchdele(int16_t* count, int32_t) {
    if (!hostile()) return 0;
    *count = in_.smallInt16();
    return status();
}

int16_t HostileHost::hctintr(int32_t) { return hostile() ? status() : 0; }

int16_t HostileHost::GetLastComMsg(char* msg, int16_t* msgLen) {
    if (!hostile()) {
        *msgLen = writeText(msg, 1000, "link ok");
        return 0;
    }
    fill(msg, 1000);
    *msgLen = in_.int16();
    return status();
}

int16_t HostileHost::hcnm2id(char* name, int16_t* nameLen, char* msg, int16_t* msgLen, void* tagId,
                             int32_t) {
    if (!hostile()) {
        for (int16_t i = 0; i < *nameLen; ++i)
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        int32_t id = nextId_++;
        std::memcpy(tagId, &id, sizeof id);
        return 0;
    }
    // A negative length cast to size_t would become a huge size, so fill runs only for a positive
    // one.
    if (*nameLen > 0) fill(name, static_cast<size_t>(*nameLen));
    fill(static_cast<char*>(tagId), 8);
    fill(msg, 255);
    *msgLen = length();
    return status();
}

int16_t HostileHost::hchcrea(int16_t*, int16_t* count, void*, int16_t*, int16_t*, char*, int32_t*,
                             char* msg, int16_t* problems, int16_t* statuses, int32_t) {
    if (!hostile()) return 0;
    int16_t asked = *count;
    // Each entry costs a byte and the loop stops at the first one of 200 or less, so usually just
    // a few leading statuses change. The asked count was saved first because *count is overwritten
    // below.
    for (int16_t i = 0; i < asked && !in_.empty() && in_.byte() > 200; ++i) statuses[i] = in_.int16();
    fill(msg, 255);
    *problems = in_.byte() > 220 ? in_.smallInt16() : *problems;
    *count = in_.byte() > 100 ? in_.smallInt16() : asked;
    return status();
}

int16_t HostileHost::hcgetas(int16_t* count, int32_t* bufSize, int16_t* handles, int16_t*,
                             int16_t* returned, char* values, int16_t* lengths, int32_t) {
    int16_t asked = *count;
    int32_t size = *bufSize;
    // Packs the values end to end with no separator, and lengths tells them apart: handles 1 and
    // 12 give "v1v12" with lengths 2 and 3. If the buffer holds only 4 bytes, the second does not
    // fit and *returned is 1.
    if (!hostile()) {
        int used = 0;
        int16_t r = 0;
        for (int16_t i = 0; i < asked; ++i) {
            std::string v = "v" + std::to_string(handles[i]);
            if (used + static_cast<int>(v.size()) > size) break;
            std::memcpy(values + used, v.data(), v.size());
            used += static_cast<int>(v.size());
            lengths[i] = static_cast<int16_t>(v.size());
            ++r;
        }
        *returned = r;
        return 0;
    }
    if (size > 0) fill(values, static_cast<size_t>(size));
    for (int16_t i = 0; i < asked; ++i) lengths[i] = in_.smallInt16(lengths[i]);
    *returned = in_.smallInt16(asked);
    return status();
}

int16_t HostileHost::hcgetre(int16_t* count, int16_t* handles, double* values, int32_t) {
    int16_t asked = *count;
    if (!hostile()) {
        for (int16_t i = 0; i < asked; ++i) values[i] = handles[i] * 1.5;
        return 0;
    }
    for (int16_t i = 0; i < asked; ++i) {
        std::string raw = in_.bytes(8);
        raw.resize(8, '\0');
        std::memcpy(&values[i], raw.data(), 8);  // any bit pattern, NaN and infinities included
    }
    return status();
}

int16_t HostileHost::hcputas(int16_t* handle, int16_t*, char*, int32_t*, char* err, int16_t* errLen,
                             char* reply, int16_t* replyLen, int32_t) {
    if (!hostile()) {
        *replyLen = writeText(reply, 120, "OK");
        return 0;
    }
    *handle = in_.byte() > 200 ? in_.int16() : *handle;
    fill(err, 120);
    fill(reply, 120);
    *errLen = length();
    *replyLen = length();
    return status();
}

int16_t HostileHost::ClearWaitTime(int32_t) { return hostile() ? status() : 0; }
int16_t HostileHost::quick_get_block(int32_t) { return hostile() ? in_.smallInt16() : 0; }
int16_t HostileHost::SetWaitTime(int32_t) { return hostile() ? status() : 0; }

int16_t HostileHost::WaitDone(int32_t) {
    if (hostile()) return in_.smallInt16();
    // Alternates between 1 and 0, so a polling caller meets both answers on quiet turns.
    signal_ = !signal_;
    return signal_ ? 1 : 0;
}

int16_t HostileHost::hcqupdt(int16_t* maxCount, int16_t* count, int16_t* handles, int16_t* scratch,
                             int32_t) {
    // Clamps the caller's limit to 0 through 400, so -5 becomes 0 and 1000 becomes 400, and the
    // loops below stay inside it.
    int16_t room = std::min<int16_t>(std::max<int16_t>(*maxCount, 0), 400);
    if (!hostile()) {
        int16_t n = std::min<int16_t>(room, 3);
        for (int16_t i = 0; i < n; ++i) handles[i] = static_cast<int16_t>(i + 1);
        *count = n;
        return 0;
    }
    // At most 255 handles are written here, but *count may then claim any 16-bit number.
    int16_t n = std::min<int16_t>(room, in_.byte());
    for (int16_t i = 0; i < n; ++i) handles[i] = in_.smallInt16();
    for (int16_t i = 0; i < n && in_.byte() > 240; ++i) scratch[i] = in_.int16();
    *count = in_.byte() > 128 ? in_.int16() : n;
    return status();
}

int16_t HostileHost::ClearWaitDone(int32_t) { return hostile() ? status() : 0; }
int16_t HostileHost::HSleep(int32_t*) { return hostile() ? status() : 0; }

int16_t HostileHost::hchndnl(int16_t*, int16_t*, int16_t*, char* choice, int16_t* choiceLen,
                             char* err, int16_t* errLen, int32_t) {
    if (!hostile()) {
        *choiceLen = writeText(choice, 600, "AUTO");
        return 0;
    }
    fill(choice, 600);
    fill(err, 120);
    *choiceLen = length();
    *errLen = length();
    return status();
}

int16_t HostileHost::hcientr(int16_t*, int16_t*, int16_t* number1, char* prompt,
                             int16_t* promptLen, int16_t* number2, int32_t) {
    if (!hostile()) {
        *number1 = 8;
        *number2 = 2;
        *promptLen = writeText(prompt, 80, "Enter value");
        return 0;
    }
    fill(prompt, 80);
    *number1 = in_.int16();
    *number2 = in_.int16();
    *promptLen = length();
    return status();
}

int16_t HostileHost::hcxdodo(int16_t*, int16_t*, char* err, int16_t* errLen, char* reply,
                             int16_t* replyLen, char* third, int32_t* thirdLen, int32_t) {
    // A quiet turn sets only the reply and its length; err, third and their lengths keep what the
    // caller put there.
    if (!hostile()) {
        *replyLen = writeText(reply, 255, "Loop detail");
        return 0;
    }
    fill(err, 255);
    fill(reply, 255);
    fill(third, 255);
    *errLen = length();
    *replyLen = length();
    *thirdLen = in_.int16();
    return status();
}

int16_t HostileHost::hcdmove(int16_t* detail, int16_t* count, void*, int32_t) {
    // On a quiet turn detail and count come back as passed in; otherwise both are overwritten with
    // any 16-bit values.
    if (!hostile()) return 0;
    *detail = in_.int16();
    *count = in_.int16();
    return status();
}

}  // namespace vantry::fuzz
