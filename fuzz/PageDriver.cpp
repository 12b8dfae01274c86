/*
 * Turns one fuzzer input into a session on a DBInterface: part of the bytes picks the member calls
 * and their arguments, the rest feeds the host library's replies. runPageSession splits the bytes,
 * builds a platform from a hostile host, hand-driven timers and an idle event pump, then lets call
 * make one step after another until the call bytes run out. An AutomationError ends only its own
 * step, and the same object goes on to the next, so state left by a failed call is exercised too.
 * Results are dropped, since only a crash or another exception counts.
 */
#include "fuzz/PageDriver.h"

#include <memory>
#include <vector>

#include "core/DBInterface.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/HostileHost.h"

namespace vantry::fuzz {
namespace {

// Pumping does nothing, so no outside event gets in during a call and a session depends on its
// input alone.
class NoPump : public EventPump {
public:
    void PumpPending() override {}
};

BStr text(FuzzInput& in) {
    uint8_t selector = in.byte();
    // Selectors below 240 give 0 to 39 characters, 240 to 254 give 840 to 854, and 255 gives
    // 70000.
    const size_t length = selector < 240    ? selector % 40u
                          : selector == 255 ? 70000u
                                            : 600u + selector;
    // Long texts take few bytes from the input: 70000 % 64 is 48, and those 48 are repeated to
    // fill the length.
    std::string raw = in.bytes(length % 64);
    BStr out;
    out.reserve(length);
    // Every eighth character is multiplied by 131 to leave the single-byte range: 0x41 becomes 65
    // * 131 = 8515, U+2143. The largest, 255 * 131 = 33405, still fits 16 bits and lies below the
    // surrogates. With no bytes left the text is all "x".
    for (size_t i = 0; i < length; ++i)
        out.push_back(raw.empty() ? u'x' : static_cast<char16_t>(static_cast<unsigned char>(raw[i % raw.size()]) * ((i & 7) == 7 ? 131 : 1)));
    return out;
}

Variant variant(FuzzInput& in) {
    switch (in.byte() % 5) {
        case 0: return Variant::null();
        case 1: return Variant();
        case 2: return Variant(in.int16());
        // Sevenths give mostly endless fractions, such as 1 / 7, and now and then a whole number,
        // such as 14 / 7.
        case 3: return Variant(static_cast<double>(in.int16()) / 7);
        default: return Variant(text(in));
    }
}

// The names of a bulk registration, "T0" to "T1274", made once: the same for every input.
const std::vector<BStr>& bulkNames() {
    // 255 * 5 is the largest count that the bulk case in call can ask for, so its index stays
    // inside this list; the two must change together.
    static const std::vector<BStr> names = [] {
        std::vector<BStr> all;
        for (int i = 0; i < 255 * 5; ++i) all.push_back(u"T" + decimal(i));
        return all;
    }();
    return names;
}

// Mostly -2 to 21, which covers refused and low handles; then 1190 to 1205, on both sides of the
// 1201 where the whole-page read in call stops; otherwise any 16-bit value.
int16_t handle(FuzzInput& in) {
    uint8_t selector = in.byte();
    if (selector < 160) return static_cast<int16_t>(selector % 24) - 2;
    if (selector < 240) return static_cast<int16_t>(1190 + selector % 16);
    return in.int16();
}

// Arguments are read into locals one by one: the order in which a call's arguments are
// evaluated is unspecified, and the seeds rely on a fixed order.
void call(DBInterface& db, ManualTimerFactory& timers, FuzzInput& in) {
    // Read ahead of the operation byte in every step, even for calls that take no page, so each
    // step starts with the same layout.
    const int16_t page = in.smallInt16();
    switch (in.byte() % 26) {
        case 0: {
            BStr connect = text(in);
            db.DBConnect(connect);
            break;
        }
        case 1: {
            BStr domain = text(in);
            BStr user = text(in);
            db.BeUser(domain, user);
            break;
        }
        case 2: db.NewPage(); break;
        case 3: {
            BStr name = text(in);
            int16_t detail = in.smallInt16();
            int16_t use = in.smallInt16();
            db.AddTagName(name, detail, use, page);
            break;
        }
        case 4: {  // a page's worth of tags at once, to reach the batch edges
            const std::vector<BStr>& names = bulkNames();
            // Goes in fives: a byte of 240 registers 1200 tags and 241 registers 1205.
            size_t count = in.byte() * size_t(5);
            for (size_t i = 0; i < count; ++i)
                db.AddTagName(names[i], 0, static_cast<int16_t>(i % 3 == 2 ? 4096 : i % 3 + 1), page);
            break;
        }
        case 5: db.GetTag(handle(in), page); break;
        case 6: {
            BStr data = text(in);
            int16_t h = handle(in);
            db.PutTag(data, h, page);
            break;
        }
        case 7: {
            BStr data = text(in);
            int16_t h = handle(in);
            int16_t sub = in.smallInt16();
            db.doPutTag(data, h, sub, page);
            break;
        }
        case 8: db.NextUpdateNoWait(page); break;
        case 9: db.GetNextUpdate(page); break;
        case 10: {
            int16_t h = handle(in);
            BStr current = text(in);
            int16_t direction = in.smallInt16();
            db.GetChoice(h, current, direction, page);
            break;
        }
        case 11: db.EntryPrompt(handle(in), page); break;
        case 12: db.SetDetail(handle(in), page); break;
        case 13: {
            int16_t h = handle(in);
            int16_t sub = in.smallInt16();
            db.doSetDetail(h, sub, page);
            break;
        }
        case 14: {
            Variant from = variant(in);
            Variant to = variant(in);
            int16_t detail = in.smallInt16();
            db.MoveTags(from, to, detail, page);
            break;
        }
        case 15: db.PageDone(page); break;
        case 16: db.DBClose(page); break;
        case 17: {
            int16_t index = page;
            db.HandleCnt(index);
            break;
        }
        case 18: {
            int16_t h = handle(in);
            int16_t index = page;
            db.RetTagName(h, index);
            db.RetUse(h, index);
            db.RetExtra(h, index);
            break;
        }
        case 19: {
            int16_t index = page;
            db.ClearDBBuf(index);
            break;
        }
        // Timers run only at the steps the input chooses, which keeps a run repeatable.
        case 20: timers.tick(); break;
        case 21:
            db.LastComMsg();
            db.GetLastErrMsg();
            db.ConnectString();
            db.CSLen();
            db.Test();
            break;
        case 22: {
            int16_t k[8];
            for (int16_t& v : k) v = in.int16();
            db.initHostKey(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], page);
            db.doHostKey();
            break;
        }
        case 23: db.DefaultDomain(text(in)); break;
        case 24: db.AnonymousUser(text(in)); break;
        default:  // read a whole page, as a refresh does
            // An AutomationError from one read leaves the loop, and the remaining handles are
            // skipped.
            for (int16_t h = 1; h <= 1201; ++h) db.GetTag(h, page);
            break;
    }
}

}  // namespace

void runPageSession(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    size_t callBytes = static_cast<size_t>(input.byte()) | (static_cast<size_t>(input.byte()) << 8);
    // take stops at the end of the data, so a length beyond it leaves the host no bytes and it
    // answers as a healthy one.
    FuzzInput calls = input.take(callBytes);

    Platform platform;
    // The host gets a copy of the reader, so it must be made after take has moved past the call
    // bytes, or it would answer from them too.
    platform.host = std::make_shared<HostileHost>(input);
    // Kept under its own type as well, because call needs it to tick the timers that the platform
    // shares.
    auto timers = std::make_shared<ManualTimerFactory>();
    platform.timers = timers;
    platform.events = std::make_shared<NoPump>();

    auto db = std::make_unique<DBInterface>(platform);
    // Ends for any input, as each step reads at least one byte.
    while (!calls.empty()) {
        try {
            // Each case reads its arguments before it calls the object, so a throw leaves the
            // reader at the start of the next step.
            call(*db, *timers, calls);
        } catch (const AutomationError&) {
            // reaches the script as an automation error; the object stays usable
        }
    }
    db.reset();  // destruction closes what it can and never throws
}

}  // namespace vantry::fuzz
