#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <random>
#include <set>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include "platform/win32/LocaleNumbers.h"
#endif

#include "automation/TextConversion.h"
#include "platform/LoadedHostLink.h"
#include "platform/Platform.h"

namespace vantry {
namespace {

TEST(LoadedHostLink, ForwardsEveryArgumentThroughTheBinding) {
    LoadedHostLink host("./" TEST_HOSTLINK_FILE);
    EXPECT_EQ(host.GetNodeNdx(), 42);
    char connect[] = "abc";
    int32_t mode = 81;
    char msg[141] = {};
    int16_t msgLen = 0;
    EXPECT_EQ(host.hciintr(connect, 3, &mode, msg, &msgLen, 7), 88);
    EXPECT_EQ(msgLen, 4);
    EXPECT_STREQ(msg, "abc1");
    EXPECT_EQ(host.hctintr(5), -5);
    int32_t pause = 500;
    EXPECT_EQ(host.HSleep(&pause), 50);
    int16_t count = 2;
    int16_t handles[] = {4, 8};
    double values[2] = {};
    EXPECT_EQ(host.hcgetre(&count, handles, values, 1), 0);
    EXPECT_EQ(values[0], 2.0);
    EXPECT_EQ(values[1], 3.0);
}

TEST(LoadedHostLink, MissingEntryPointNamesIt) {
    LoadedHostLink host("./" TEST_HOSTLINK_FILE);
    try {
        host.WaitDone(1);
        FAIL() << "WaitDone is not exported";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), hresult::EntryPointNotFound);
        EXPECT_EQ(e.description(), u"Can't find DLL entry point WaitDone in hostlink");
    }
    EXPECT_EQ(host.GetNodeNdx(), 42);  // the rest still works
}

TEST(LoadedHostLink, MissingLibraryRaisesOnEveryCallAndIsTriedAgain) {
    const std::string path = "./late_" TEST_HOSTLINK_FILE;
    std::remove(path.c_str());
    LoadedHostLink host(path);
    for (int i = 0; i < 2; ++i) {
        try {
            host.GetNodeNdx();
            FAIL() << "the library is not there yet";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), hresult::FileNotFound);
            EXPECT_EQ(e.description(), u"File not found: hostlink");
        }
    }
    {
        std::ifstream in(TEST_HOSTLINK_FILE, std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
    }
    EXPECT_EQ(host.GetNodeNdx(), 42);
}

// The library's own count of GetLastComMsg calls since it was loaded.
int16_t messageCalls(LoadedHostLink& host) {
    char msg[1001] = {};
    int16_t msgLen = 0;
    EXPECT_EQ(host.GetLastComMsg(msg, &msgLen), 0);
    return msgLen;
}

TEST(LoadedHostLink, TheLibraryStaysLoadedForTheProcessAfterItsBindingsAreGone) {
    int16_t before = 0;
    {
        LoadedHostLink first("./" TEST_HOSTLINK_FILE);
        before = messageCalls(first);
    }
    LoadedHostLink second("./" TEST_HOSTLINK_FILE);
    EXPECT_EQ(messageCalls(second), before + 1) << "the library was loaded again, its count started over";
}

TEST(LoadedHostLink, BindingsOnManyThreadsShareTheFirstLoad) {
    // A copy under its own name, so its first load happens on these threads at once.
    const std::string path = "./threads_" TEST_HOSTLINK_FILE;
    {
        std::ifstream in(TEST_HOSTLINK_FILE, std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
    }
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 50;
    std::vector<std::thread> threads;
    std::vector<int> nodes(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                LoadedHostLink host(path);
                nodes[static_cast<size_t>(t)] += host.GetNodeNdx() == 42;
                char msg[1001];
                int16_t msgLen = 0;
                host.GetLastComMsg(msg, &msgLen);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nodes[static_cast<size_t>(t)], kCallsEach) << "thread " << t;
    LoadedHostLink after(path);
    EXPECT_EQ(messageCalls(after), kThreads * kCallsEach + 1) << "one copy served every thread";
}

// Pumps the thread's events until `done` or 5 s have passed; returns `done()`.
bool pumpUntil(EventPump& events, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        events.PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(ThreadTimers, TicksArriveOnlyThroughTheEventPump) {
    auto timers = threadTimerFactory();
    auto events = threadEventPump();
    int ticks = 0;
    auto timer = timers->Create([&] { ++ticks; });
    timer->SetInterval(10);
    timer->SetEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks, 0);  // nothing runs behind the thread's back
    pumpUntil(*events, [&] { return ticks != 0; });
    EXPECT_GE(ticks, 1);

    timer->SetEnabled(false);
    int seen = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    events->PumpPending();
    EXPECT_EQ(ticks, seen);
    timer.reset();
    events->PumpPending();  // a released timer is gone for good
}

// The timers of one thread share its event loop (on Windows one window): each tick still
// goes to its own timer only, and a timer made after all were released ticks again.
TEST(ThreadTimers, TimersOfOneThreadTickOnlyTheirOwn) {
    auto events = threadEventPump();
    int a = 0, b = 0, c = 0;
    auto ta = threadTimerFactory()->Create([&] { ++a; });
    auto tb = threadTimerFactory()->Create([&] { ++b; });
    auto tc = threadTimerFactory()->Create([&] { ++c; });
    ta->SetInterval(10);
    ta->SetEnabled(true);
    tc->SetInterval(10);  // made, never enabled
    EXPECT_TRUE(pumpUntil(*events, [&] { return a >= 2; }));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);

    tb->SetInterval(10);
    tb->SetEnabled(true);
    ta.reset();
    const int aAtRelease = a;
    EXPECT_TRUE(pumpUntil(*events, [&] { return b >= 2; }));
    EXPECT_EQ(a, aAtRelease);
    EXPECT_EQ(c, 0);

    tb.reset();
    tc.reset();
    int d = 0;
    auto td = threadTimerFactory()->Create([&] { ++d; });
    td->SetInterval(10);
    td->SetEnabled(true);
    EXPECT_TRUE(pumpUntil(*events, [&] { return d >= 1; }));
}

// A web server's worker threads come and go, and each makes one object after another, none
// living beside the next: every new timer ticks on its own thread, and a timer that outlives
// the thread that made it is released later from another thread without harm.
TEST(ThreadTimers, TimersComeAndGoOneAfterAnotherOnThreadsThatEnd) {
    std::unique_ptr<Timer> outlived;
    for (int worker = 0; worker < 3; ++worker) {
        std::thread thread([&] {
            auto events = threadEventPump();
            for (int object = 0; object < 3; ++object) {
                int ticks = 0;
                auto timer = threadTimerFactory()->Create([&] { ++ticks; });
                timer->SetInterval(5);
                timer->SetEnabled(true);
                EXPECT_TRUE(pumpUntil(*events, [&] { return ticks >= 2; })) << "object " << object;
            }
            outlived = threadTimerFactory()->Create([] {});
            outlived->SetInterval(5);
            outlived->SetEnabled(true);
        });
        thread.join();
        outlived.reset();
    }
}

bool allZero(const void* block, size_t bytes) {
    const unsigned char* b = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != 0) return false;
    return true;
}

// A block given back is the next one of its size taken, zero-filled again however it was
// left; each size is kept apart, and beyond the kept sizes a block is simply freed.
TEST(ThreadTableBlocks, ABlockGivenBackIsTheNextTakenAsFresh) {
    std::thread([] {
        auto blocks = threadTableBlocks();
        EXPECT_EQ(blocks, threadTableBlocks());  // one per thread
        constexpr size_t kBig = 1 << 20, kSmall = 4096 + 8;
        void* big = blocks->TakeZeroed(kBig);
        void* small = blocks->TakeZeroed(kSmall);
        ASSERT_TRUE(allZero(big, kBig) && allZero(small, kSmall));
        std::memset(big, 0x5A, kBig);
        std::memset(small, 0xA5, kSmall);
        blocks->Give(big, kBig);
        blocks->Give(small, kSmall);
        EXPECT_EQ(blocks->kept(), 2u);
        void* again = blocks->TakeZeroed(kBig);
        EXPECT_EQ(again, big);
        EXPECT_TRUE(allZero(again, kBig));
        void* smallAgain = blocks->TakeZeroed(kSmall);
        EXPECT_EQ(smallAgain, small);
        EXPECT_TRUE(allZero(smallAgain, kSmall));
        EXPECT_EQ(blocks->kept(), 0u);
        blocks->Give(again, kBig);
        blocks->Give(smallAgain, kSmall);
        // More sizes than it keeps: the others come and go through the allocator.
        for (size_t size = 1; size <= ThreadTableBlocks::kSizes; ++size) {
            void* other = blocks->TakeZeroed(size * 16);
            EXPECT_TRUE(allZero(other, size * 16));
            blocks->Give(other, size * 16);
        }
        EXPECT_EQ(blocks->kept(), ThreadTableBlocks::kSizes);
    }).join();
}

// A thread that ends frees what it kept, and a block of its that comes back after it ended
// (an object that outlived its thread) is freed, not kept.
TEST(ThreadTableBlocks, AThreadThatEndsGivesBackWhatItKept) {
    constexpr size_t kBytes = 200000;
    std::shared_ptr<ThreadTableBlocks> ended;
    void* outlived = nullptr;
    std::thread([&] {
        ended = threadTableBlocks();
        ended->Give(ended->TakeZeroed(kBytes), kBytes);
        EXPECT_EQ(ended->kept(), 1u);
        outlived = ended->TakeZeroed(kBytes);
        ended->Give(ended->TakeZeroed(kBytes), kBytes);
    }).join();
    EXPECT_TRUE(ended->closed());
    EXPECT_EQ(ended->kept(), 0u);
    ended->Give(outlived, kBytes);
    EXPECT_EQ(ended->kept(), 0u);
}

// Objects released on another thread than their own give back to their own thread's blocks.
TEST(ThreadTableBlocks, BlocksComeBackFromOtherThreads) {
    constexpr size_t kBytes = 65536;
    auto blocks = threadTableBlocks();
    std::vector<void*> taken;
    for (int i = 0; i < 8; ++i) taken.push_back(blocks->TakeZeroed(kBytes));
    std::vector<std::thread> givers;
    for (void* block : taken) givers.emplace_back([&, block] {
        std::memset(block, 1, kBytes);
        blocks->Give(block, kBytes);
    });
    for (auto& giver : givers) giver.join();
    EXPECT_EQ(blocks->kept(), 1u);
    void* kept = blocks->TakeZeroed(kBytes);
    EXPECT_TRUE(allZero(kept, kBytes));
    blocks->Give(kept, kBytes);
}

// A call's block is the next call's, as the last call left it; calls under way at once, on
// this thread or others, never hold the same block, beyond the kept ones too.
TEST(ThreadTableBlocks, CallsUnderWayAtOnceNeverShareABlock) {
    constexpr size_t kBytes = 113 * 1024;
    std::thread([] {
        auto blocks = threadTableBlocks();
        void* first = blocks->LendAsLeft(kBytes);
        EXPECT_TRUE(allZero(first, kBytes));
        std::memset(first, 0x5A, kBytes);
        blocks->ReturnLent(first, kBytes);
        EXPECT_EQ(blocks->LendAsLeft(kBytes), first);  // no fill per call: each fills what it uses
        std::vector<void*> held{first};
        for (size_t i = 0; i < ThreadTableBlocks::kLent + 2; ++i) held.push_back(blocks->LendAsLeft(kBytes));
        EXPECT_EQ(std::set<void*>(held.begin(), held.end()).size(), held.size());
        EXPECT_EQ(blocks->lent(), ThreadTableBlocks::kLent);
        for (void* block : held) blocks->ReturnLent(block, kBytes);
        EXPECT_EQ(blocks->lent(), 0u);
        EXPECT_EQ(blocks->kept(), 0u);  // the call buffers are apart from the table blocks

        std::vector<std::thread> callers;
        std::atomic<int> shared{0};
        for (int t = 0; t < 8; ++t) callers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                auto* block = static_cast<unsigned char*>(blocks->LendAsLeft(kBytes));
                std::memset(block, t + 1, 4096);
                std::this_thread::yield();
                for (size_t b = 0; b < 4096; ++b)
                    if (block[b] != t + 1) {
                        ++shared;
                        break;
                    }
                blocks->ReturnLent(block, kBytes);
            }
        });
        for (auto& caller : callers) caller.join();
        EXPECT_EQ(shared.load(), 0);
        EXPECT_EQ(blocks->lent(), 0u);
    }).join();
}

// A block that a call holds when its thread ends is freed when the call gives it back, and
// a call after that has a block of its own (the sanitizer trees report a block left behind).
TEST(ThreadTableBlocks, ACallThatOutlivesItsThreadFreesItsBlock) {
    constexpr size_t kBytes = 4096;
    std::shared_ptr<ThreadTableBlocks> ended;
    void* held = nullptr;
    std::thread([&] {
        ended = threadTableBlocks();
        ended->ReturnLent(ended->LendAsLeft(kBytes), kBytes);
        held = ended->LendAsLeft(kBytes);
    }).join();
    ASSERT_TRUE(ended->closed());
    EXPECT_EQ(ended->lent(), 1u);
    ended->ReturnLent(held, kBytes);
    EXPECT_EQ(ended->lent(), 0u);
    void* late = ended->LendAsLeft(kBytes);
    EXPECT_TRUE(allZero(late, kBytes));
    ended->ReturnLent(late, kBytes);
    EXPECT_EQ(ended->lent(), 0u);
}

// A thread's timer ticks through that thread's own loop, whatever timers another thread has.
TEST(ThreadTimers, ATimerOfAnotherThreadTicksThere) {
    int here = 0;
    auto mine = threadTimerFactory()->Create([&] { ++here; });
    mine->SetInterval(10);
    mine->SetEnabled(true);
    int there = 0;
    std::thread other([&] {
        auto events = threadEventPump();
        auto timer = threadTimerFactory()->Create([&] { ++there; });
        timer->SetInterval(10);
        timer->SetEnabled(true);
        pumpUntil(*events, [&] { return there != 0; });
    });
    other.join();
    EXPECT_GE(there, 1);
    EXPECT_EQ(here, 0);  // this thread has not pumped
}

TEST(ManualTimers, TickOnlyLiveEnabledTimers) {
    ManualTimerFactory timers;
    int a = 0, b = 0;
    auto ta = timers.Create([&] { ++a; });
    auto tb = timers.Create([&] { ++b; });
    ta->SetEnabled(true);
    timers.tick();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    tb->SetEnabled(true);
    ta.reset();
    timers.tick();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

// A character the code page lacks becomes '?', never a look-alike.
TEST(CodePage, NoCharacterBecomesALookAlike) {
    if (toCodePage(u"\u65E5").size() == 2) GTEST_SKIP() << "a multi-byte code page has these";
    const struct {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u"FIC101.\uFF33\uFF30", "FIC101.??"},  // full-width letters
        {u"\u03A9\u03B1\u03B2\u03B3", "????"},    // Greek, which best fit maps to "Oa\xDF?"
        {u"\uFF11\uFF12\uFF13", "???"},             // full-width digits
        {u"\u0100\u2212\uFB01", "???"},             // A with macron, minus sign, fi ligature
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(toCodePage(c.text), c.bytes);
    }
}

TEST(CodePage, LatinTextCrossesOneBytePerCharacter) {
    BStr text = u"Caf\u00e9 \u20ac5";
    std::string bytes = toCodePage(text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0x80);
    EXPECT_EQ(fromCodePage(bytes.data(), bytes.size()), text);
    EXPECT_EQ(toCodePage(u"\u4e2d"), "?");
}

#if defined(_WIN32)
// The platform's own conversion: the reference that the portable rules must equal.
BStr platformText(double value, unsigned long locale) {
    BSTR text = nullptr;
    EXPECT_EQ(::VarBstrFromR8(value, locale, 0, &text), S_OK);
    BStr out(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
    ::SysFreeString(text);
    return out;
}

// Doubles a host can send, in turn: any bit pattern, short decimals as process values mostly
// are, values across the whole range, and halves between two texts of 15 digits (where the
// rounding rule shows) with their neighbours.
class Doubles {
public:
    explicit Doubles(uint64_t seed) : random_(seed) {}
    double next() {
        double value = 0;
        switch (turn_++ % 4) {
            case 0: {
                const uint64_t bits = random_();
                std::memcpy(&value, &bits, sizeof value);
                break;
            }
            case 1: {
                const double scale = std::pow(10.0, static_cast<int>(random_() % 6));
                value = std::round(mantissa_(random_) * scale * 100) / scale;
                break;
            }
            case 2: value = mantissa_(random_) * std::pow(10.0, exponent_(random_)); break;
            default: value = nearHalf(); break;
        }
        return random_() % 2 ? -value : value;
    }

private:
    // M * 2^-s with M * 5^s a 16-digit number ending in 5: exactly halfway between two texts.
    double nearHalf() {
        const int s = static_cast<int>(random_() % 23);
        const double five = std::pow(5.0, s);
        const uint64_t lo = static_cast<uint64_t>(std::ceil(1e15 / five));
        const uint64_t hi = std::min<uint64_t>(static_cast<uint64_t>(9.999999999999999e15 / five),
                                               (uint64_t(1) << 53) - 1);
        uint64_t m = lo + random_() % (hi - lo + 1);
        m = s == 0 ? m - m % 10 + 5 : m | 1;
        double value = std::ldexp(static_cast<double>(m), -s);
        if (random_() % 2) value *= (s == 0 && value < 1.8e15) ? 10 : 1;  // also 10 times a half
        const int step = static_cast<int>(random_() % 5) - 2;  // the half itself, or beside it
        for (int k = 0; k < step; ++k) value = std::nextafter(value, HUGE_VAL);
        for (int k = 0; k > step; --k) value = std::nextafter(value, -HUGE_VAL);
        return value;
    }
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> mantissa_{1.0, 10.0};
    std::uniform_int_distribution<int> exponent_{-330, 310};
    int turn_ = 0;
};

// `count` doubles, each the platform's text under `locale`.
void expectThePlatformsTexts(unsigned long locale, uint64_t seed, int count) {
    const NumberSymbols symbols = win32::localeNumberSymbols(locale);
    Doubles doubles(seed);
    for (int i = 0; i < count; ++i) {
        const double value = doubles.next();
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(doubleToTextPortable(value, symbols), platformText(value, locale))
            << std::setprecision(17) << value << " in locale " << std::hex << locale;
    }
}

struct LocalesFound {
    std::set<std::wstring> symbols;
    std::vector<LCID> locales;
};

BOOL CALLBACK keepLocaleOfNewSymbols(LPWSTR name, DWORD, LPARAM param) {
    auto& found = *reinterpret_cast<LocalesFound*>(param);
    wchar_t decimal[16] = {}, negative[16] = {};
    ::GetLocaleInfoEx(name, LOCALE_SDECIMAL, decimal, 16);
    ::GetLocaleInfoEx(name, LOCALE_SNEGATIVESIGN, negative, 16);
    const LCID locale = ::LocaleNameToLCID(name, 0);
    if (locale != 0 && found.symbols.insert(std::wstring(decimal) + L"|" + negative).second)
        found.locales.push_back(locale);
    return TRUE;
}

// One locale for each pair of a decimal separator and a negative sign that the system has.
std::vector<LCID> localesOfEverySymbol() {
    LocalesFound found;
    ::EnumSystemLocalesEx(keepLocaleOfNewSymbols, LOCALE_ALL, reinterpret_cast<LPARAM>(&found),
                          nullptr);
    return found.locales;
}

TEST(DoubleText, PortableRulesMatchThePlatformInEveryLocale) {
    const std::vector<LCID> locales = localesOfEverySymbol();
    ASSERT_GE(locales.size(), 2u);  // a point and a comma at least
    for (LCID locale : locales) expectThePlatformsTexts(locale, 20261222 + locale, 40000);
    expectThePlatformsTexts(LOCALE_USER_DEFAULT, 20270104, 40000);
}

// This platform's doubleToText, the one that answers pages, infinities and NaNs included.
TEST(DoubleText, ThisPlatformsConversionGivesThePlatformsTexts) {
    Doubles doubles(20270105);
    for (int i = 0; i < 20000; ++i) {
        const double value = doubles.next();
        ASSERT_EQ(doubleToText(value), platformText(value, LOCALE_USER_DEFAULT))
            << std::setprecision(17) << value;
    }
    for (double value : {HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""), 0.0, -0.0})
        EXPECT_EQ(doubleToText(value), platformText(value, LOCALE_USER_DEFAULT)) << value;
}

// The user's own settings, any symbols the regional settings take: set for this process's
// user for a moment (ctest runs this test alone), then put back.
TEST(DoubleTextOverrides, PortableRulesMatchThePlatformWithTheUsersSymbols) {
    struct Kept {
        wchar_t decimal[16] = {}, negative[16] = {};
        Kept() {
            ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 16);
            ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN, negative, 16);
        }
        ~Kept() {
            ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal);
            ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN, negative);
        }
    } kept;
    const struct {
        const wchar_t* decimal;
        const wchar_t* negative;
    } settings[] = {{L",", L"~"}, {L".", L"~"}, {L", ", L"-"}, {L"abc", L"--"},
                    {L"", L"-"},  {L"\u066B", L"\u2212"}, {L"..", L"-"}};
    for (const auto& s : settings) {
        ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, s.decimal));
        ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN, s.negative));
        expectThePlatformsTexts(LOCALE_USER_DEFAULT, 20270106, 20000);
    }
}
#endif

// `steps` units of the last place away from `value`.
double ulpsAway(double value, int steps) {
    for (; steps > 0; --steps) value = std::nextafter(value, HUGE_VAL);
    for (; steps < 0; ++steps) value = std::nextafter(value, -HUGE_VAL);
    return value;
}

// The text of a date, or "(none)" when the conversion refuses it.
std::u16string dateOrNone(BStr (*convert)(double), double value) {
    try {
        return convert(value);
    } catch (const AutomationError& e) {
        return e.code() == hresult::TypeMismatch ? u"(none)" : u"(another error)";
    }
}

// As for doubles: natively the same function, under Wine checked against the platform, on
// dates across the calendar and on values a hair from a half second and from midnight.
TEST(DateText, PortableRulesMatchThePlatform) {
    std::mt19937_64 random(20261223);
    std::uniform_real_distribution<double> anyDay(-657436.0, 2958467.0);
    std::uniform_int_distribution<int> dayNear(-800, 800);
    std::uniform_int_distribution<int> second(0, 86400);
    std::uniform_int_distribution<int> hair(-40, 40);
    int compared = 0;
    for (int i = 0; i < 30000; ++i) {
        double value = anyDay(random);
        if (i % 3 == 1) {  // half a second, give or take a few units of the last place
            double day = i % 2 ? dayNear(random) : std::trunc(anyDay(random));
            double fraction = (second(random) + 0.5) / 86400.0;
            value = ulpsAway(day < 0 ? day - fraction : day + fraction, hair(random));
        } else if (i % 3 == 2) {  // next to midnight or to a whole day
            double day = dayNear(random);
            value = day + std::ldexp(static_cast<double>(hair(random)), -(20 + i % 25));
        }
        ASSERT_EQ(dateOrNone(&dateToText, value), dateOrNone(&dateToTextPortable, value))
            << std::setprecision(17) << value;
        ++compared;
    }
    EXPECT_EQ(compared, 30000);
}

}  // namespace
}  // namespace vantry
