// The cost of one call from a 64-bit process to a 32-bit helper that it starts, over the two
// channels a host bridge can use: a pair of anonymous pipes, a shared section with an event
// each way, and the same section where each side first spins a few microseconds on a counter
// before it sleeps on the event (the event is set only when the other side sleeps). The same file is both sides: built for x86_64 it measures, built for i686
// it answers (`helper pipe IN OUT` or `helper section MAP REQUEST REPLY`, handles inherited,
// so nothing else can reach them). Each round trip sends a request of the given size and gets
// it back with every byte changed, as a host call fills its buffers.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/SharedSection.h"
#include "platform/win32/SpinSignal.h"

namespace {

// Sent in the size field to end a helper. It is larger than kSection, so it can't be mistaken for
// a request's size.
constexpr uint32_t kStop = 0xFFFFFFFFu;
// Bounds the mapping and the pipe helper's buffer. The largest request, 32768 bytes, fits with
// either section header in front of it.
constexpr size_t kSection = 64 * 1024;

// Reads back the decimal text that number() wrote. Windows keeps handle values within 32 bits, so
// one from a 64-bit caller survives the narrower uintptr_t of a 32-bit helper.
HANDLE handleArg(const char* text) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 10)));
}

// A pipe read may return fewer bytes than asked for, so this loops until the whole block is in. A
// closed pipe or a read of zero bytes gives false.
bool readAll(HANDLE pipe, void* data, DWORD size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes, size, &got, nullptr) || got == 0) return false;
        bytes += got;
        size -= got;
    }
    return true;
}

bool writeAll(HANDLE pipe, const void* data, DWORD size) {
    DWORD put = 0;
    return WriteFile(pipe, data, size, &put, nullptr) && put == size;
}

// Adds one to each byte and wraps, so 127 becomes -128 where char is signed. checked() expects the
// same wrap.
void answer(char* bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] + 1);
}

int pipeHelper(HANDLE in, HANDLE out) {
    std::vector<char> buffer(kSection);
    for (;;) {
        uint32_t size = 0;
        // The size is tested before the payload is read, because the buffer holds just kSection
        // bytes. A closed pipe ends the helper here with 0, as kStop does.
        if (!readAll(in, &size, sizeof size) || size == kStop || size > kSection) return 0;
        if (!readAll(in, buffer.data(), size)) return 1;
        answer(buffer.data(), size);
        // The reply has the request's form, size then bytes, and the caller compares the returned
        // size with its own.
        if (!writeAll(out, &size, sizeof size) || !writeAll(out, buffer.data(), size)) return 1;
    }
}

int sectionHelper(HANDLE map, HANDLE request, HANDLE reply) {
    auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kSection));
    if (!view) return 1;
    for (;;) {
        // The event resets itself when the wait returns, so each SetEvent by the caller lets one
        // request through.
        if (WaitForSingleObject(request, INFINITE) != WAIT_OBJECT_0) return 1;
        uint32_t size = 0;
        std::memcpy(&size, view, sizeof size);
        // The size field takes 4 bytes of the section, leaving 65532 for data. Subtracting from
        // the constant avoids the overflow that adding to a huge size would bring.
        if (size == kStop || size > kSection - sizeof size) break;
        answer(view + sizeof size, size);
        // Set only after the bytes are changed in place: from here the section belongs to the
        // caller until its next request.
        SetEvent(reply);
    }
    UnmapViewOfFile(view);
    return 0;
}

// The spinning channel's header at the front of the section; the request follows it.
struct SpinHeader {
    std::atomic<uint32_t> request;   // raised by the caller for each request
    std::atomic<uint32_t> reply;     // set to the request's number by the helper
    // Each side passes its own flag when it waits and the other side's flag when it raises a
    // counter.
    std::atomic<uint32_t> helperSleeps;
    std::atomic<uint32_t> callerSleeps;
    // Not atomic: the caller writes it before raising request, and the helper reads it only after
    // seeing that number.
    uint32_t size;
};
// Offset of the data. The fields before it are five 32-bit values, 20 bytes in both the 32-bit and
// the 64-bit build, so the two processes agree on the layout.
constexpr size_t kSpinData = 64;
static_assert(sizeof(SpinHeader) <= kSpinData);

using vantry::win32::Awaited;
using vantry::win32::awaitCounter;
using vantry::win32::raiseCounter;

int spinHelper(HANDLE map, HANDLE request, HANDLE reply) {
    auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kSection));
    if (!view) return 1;
    auto* header = reinterpret_cast<SpinHeader*>(view);
    // The counters start at zero and the caller increments before its first request, so both sides
    // count from 1 and advance once per round. A skipped or repeated number would leave them
    // waiting for different values.
    for (uint32_t n = 1;; ++n) {
        if (awaitCounter(header->request, n, header->helperSleeps, request, nullptr, 10000) !=
            Awaited::Reached)
            return 1;
        // Here the limit is 65536 - 64 = 65472 bytes, as the data starts at kSpinData.
        if (header->size == kStop || header->size > kSection - kSpinData) break;
        answer(view + kSpinData, header->size);
        // Replying with the request's own number tells the caller which request is answered.
        raiseCounter(header->reply, n, header->callerSleeps, reply);
    }
    UnmapViewOfFile(view);
    return 0;
}

// Owns the child process. The measuring functions declare it after their handles and section, so
// it is destroyed first and the channel is still open while the child finishes. A child that got
// no stop message and is still running after 5 seconds is terminated.
struct Helper {
    PROCESS_INFORMATION process{};
    bool started = false;

    bool start(const std::string& commandLine) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // CreateProcessA takes a writable command line, hence the copy.
        std::string line = commandLine;
        // The TRUE lets the child inherit the inheritable handles; without it the numbers on its
        // command line would refer to nothing there.
        started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process) != 0;
        return started;
    }
    ~Helper() {
        if (!started) return;
        if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

std::string number(HANDLE h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }

// The caller's side of a shared section: the section (vantry's owner of it and its view) and
// an event each way, all inheritable.
struct SharedSection {
    vantry::win32::SharedSection section;
    Handle request, reply;
    char* view = nullptr;

    bool open() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // Auto-reset and initially unset, so no side has to reset it and the first wait can't pass
        // before a request is made.
        request.h = CreateEventW(&inherit, FALSE, FALSE, nullptr);
        reply.h = CreateEventW(&inherit, FALSE, FALSE, nullptr);
        if (!request.h || !reply.h || !section.create(kSection)) return false;
        view = static_cast<char*>(section.view());
        return true;
    }
    // Starts the helper in `mode` with the three handles on its command line.
    bool startHelper(Helper& child, const std::string& helper, const char* mode) const {
        // The path is quoted so that spaces in it don't split the arguments. The order, section,
        // request, reply, is the one main() reads.
        if (child.start("\"" + helper + "\" " + mode + " " + number(section.handle()) + " " +
                        number(request.h) + " " + number(reply.h)))
            return true;
        std::printf("FAIL: the helper did not start (%lu)\n", GetLastError());
        return false;
    }
};

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

const uint32_t kSizes[] = {64, 4096, 32768};

// The sum is cut back to a char so that it wraps as answer() does.
bool checked(const char* bytes, uint32_t size, char sent) {
    for (uint32_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<char>(sent + 1)) return false;
    return true;
}

int measurePipe(const std::string& helper, int count) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle toRead, toWrite, fromRead, fromWrite;
    if (!CreatePipe(&toRead.h, &toWrite.h, &inherit, kSection) ||
        !CreatePipe(&fromRead.h, &fromWrite.h, &inherit, kSection))
        return 1;
    // Only the helper's ends go over.
    SetHandleInformation(toWrite.h, HANDLE_FLAG_INHERIT, 0);
    // If the helper inherited the caller's write end, its own copy would hold the request pipe
    // open, and its read would wait for ever after the caller had gone.
    SetHandleInformation(fromRead.h, HANDLE_FLAG_INHERIT, 0);
    Helper child;
    if (!child.start("\"" + helper + "\" pipe " + number(toRead.h) + " " + number(fromWrite.h))) {
        std::printf("FAIL: the helper did not start (%lu)\n", GetLastError());
        return 1;
    }
    std::vector<char> buffer(kSection);
    for (uint32_t size : kSizes) {
        LARGE_INTEGER start;
        // The hundred rounds below zero warm up the channel untimed. The clock starts at round 0,
        // so exactly count rounds are divided into the time.
        for (int round = -100; round < count; ++round) {
            if (round == 0) QueryPerformanceCounter(&start);
            // The fill changes each round, so an old or untouched reply shows: round 5 sends 5 and
            // expects 6, while round 4's reply, or an unanswered request, holds 5.
            const char sent = static_cast<char>(round);
            std::memset(buffer.data(), sent, size);
            uint32_t back = 0;
            // The helper reads a whole request before it writes, and this side writes it all
            // before it reads, so the two don't block each other in the middle of a message.
            if (!writeAll(toWrite.h, &size, sizeof size) || !writeAll(toWrite.h, buffer.data(), size) ||
                !readAll(fromRead.h, &back, sizeof back) || back != size ||
                !readAll(fromRead.h, buffer.data(), size) || !checked(buffer.data(), size, sent)) {
                std::printf("FAIL: pipe round trip of %u bytes\n", size);
                return 1;
            }
        }
        std::printf("pipe     %6u bytes: %8.1f us per round trip\n", size, secondsSince(start) * 1e6 / count);
    }
    // The helper leaves its loop on this, and the destructor of child then waits for it to exit.
    writeAll(toWrite.h, &kStop, sizeof kStop);
    return 0;
}

int measureSection(const std::string& helper, int count) {
    SharedSection section;
    if (!section.open()) return 1;
    char* view = section.view;
    Handle& request = section.request;
    Handle& reply = section.reply;
    Helper child;
    if (!section.startHelper(child, helper, "section")) return 1;
    for (uint32_t size : kSizes) {
        LARGE_INTEGER start;
        for (int round = -100; round < count; ++round) {
            if (round == 0) QueryPerformanceCounter(&start);
            const char sent = static_cast<char>(round);
            std::memcpy(view, &size, sizeof size);
            std::memset(view + sizeof size, sent, size);
            // Waiting on the process too makes a helper's death fail the round at once, not after
            // 10 seconds. If both are signalled the lower index, the reply, wins.
            HANDLE waits[] = {reply.h, child.process.hProcess};
            if (!SetEvent(request.h) ||
                WaitForMultipleObjects(2, waits, FALSE, 10000) != WAIT_OBJECT_0 ||
                !checked(view + sizeof size, size, sent)) {
                std::printf("FAIL: section round trip of %u bytes\n", size);
                return 1;
            }
        }
        std::printf("section  %6u bytes: %8.1f us per round trip\n", size, secondsSince(start) * 1e6 / count);
    }
    // The stop value must be in place before the event wakes the helper, which reads the size
    // straight away.
    std::memcpy(view, &kStop, sizeof kStop);
    SetEvent(request.h);
    return 0;
}

int measureSpin(const std::string& helper, int count) {
    SharedSection section;
    if (!section.open()) return 1;
    char* view = section.view;
    Handle& request = section.request;
    Handle& reply = section.reply;
    // Zeroes the counters and flags before the helper starts, since both sides take zero as the
    // state before request 1.
    auto* header = new (view) SpinHeader{};
    Helper child;
    if (!section.startHelper(child, helper, "spin")) return 1;
    // Runs on across the sizes, as the helper's count does. With the default 2000 rounds there are
    // 3 * 2100 = 6300 requests, and the stop is number 6301.
    uint32_t n = 0;
    for (uint32_t size : kSizes) {
        LARGE_INTEGER start;
        for (int round = -100; round < count; ++round) {
            if (round == 0) QueryPerformanceCounter(&start);
            const char sent = static_cast<char>(round);
            header->size = size;
            std::memset(view + kSpinData, sent, size);
            // Raised last: it hands the size and data just written to the helper, and this side
            // leaves them alone until the reply reaches n.
            raiseCounter(header->request, ++n, header->helperSleeps, request.h);
            if (awaitCounter(header->reply, n, header->callerSleeps, reply.h, child.process.hProcess,
                             10000) != Awaited::Reached ||
                !checked(view + kSpinData, size, sent)) {
                std::printf("FAIL: spinning round trip of %u bytes\n", size);
                return 1;
            }
        }
        std::printf("spin     %6u bytes: %8.1f us per round trip\n", size, secondsSince(start) * 1e6 / count);
    }
    header->size = kStop;
    // The stop takes the next number like any request, otherwise the helper would go on waiting
    // for it.
    raiseCounter(header->request, ++n, header->helperSleeps, request.h);
    return 0;
}

}  // namespace

// The first argument picks the side: pipe, section and spin are the helper's modes, started by the
// measuring process with handles as arguments, and measure is the one run by hand.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pipe" && argc == 4) return pipeHelper(handleArg(argv[2]), handleArg(argv[3]));
    if (mode == "section" && argc == 5)
        return sectionHelper(handleArg(argv[2]), handleArg(argv[3]), handleArg(argv[4]));
    if (mode == "spin" && argc == 5)
        return spinHelper(handleArg(argv[2]), handleArg(argv[3]), handleArg(argv[4]));
    if (mode == "measure" && argc >= 3) {
        const int count = argc > 3 ? std::atoi(argv[3]) : 2000;
        std::printf("%d-bit caller, round trips to the helper %s\n", int(sizeof(void*) * 8), argv[2]);
        // A plain | runs all three measurements even when one fails, and any failure makes the
        // status nonzero.
        const int status = measurePipe(argv[2], count) | measureSection(argv[2], count) |
                           measureSpin(argv[2], count);
        if (status == 0) std::printf("ALL CHECKS PASSED\n");
        return status;
    }
    std::fprintf(stderr, "usage: channel_roundtrip measure HELPER [COUNT]\n");
    return 2;
}
