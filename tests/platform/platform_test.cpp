#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "automation/TextConversion.h"
#include "hostlink/LoadedHostLink.h"
#include "platform/Platform.h"

namespace vantry {
namespace {

TEST(LoadedHostLink, ForwardsEveryArgumentThroughTheBinding) {
    LoadedHostLink host("./" TEST_HOSTLINK_FILE);
    EXPECT_EQ(host.GetNodeNdx(), 42);
    char connect[] = "abc";
    int16_t mode = 81;
    char msg[141] = {};
    int16_t msgLen = 0;
    EXPECT_EQ(host.hciintr(connect, 3, &mode, msg, &msgLen, 7), 88);
    EXPECT_EQ(msgLen, 4);
    EXPECT_STREQ(msg, "abc1");
    EXPECT_EQ(host.hctintr(5), -5);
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

TEST(ThreadTimers, TicksArriveOnlyThroughTheEventPump) {
    auto timers = threadTimerFactory();
    auto events = threadEventPump();
    int ticks = 0;
    auto timer = timers->Create([&] { ++ticks; });
    timer->SetInterval(10);
    timer->SetEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks, 0);  // nothing runs behind the thread's back
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ticks == 0 && std::chrono::steady_clock::now() < deadline) {
        events->PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(ticks, 1);

    timer->SetEnabled(false);
    int seen = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    events->PumpPending();
    EXPECT_EQ(ticks, seen);
    timer.reset();
    events->PumpPending();  // a released timer is gone for good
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

TEST(CodePage, LatinTextCrossesOneBytePerCharacter) {
    BStr text = u"Caf\u00e9 \u20ac5";
    std::string bytes = toCodePage(text);
    ASSERT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0x80);
    EXPECT_EQ(fromCodePage(bytes.data(), bytes.size()), text);
    EXPECT_EQ(toCodePage(u"\u4e2d"), "?");
}

// The portable conversion must give what the platform's own gives; natively this is the
// same function, under Wine it is checked against the platform on a large sample.
TEST(DoubleText, PortableRulesMatchThePlatform) {
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> exponent(-330, 310);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> digits(1, 17);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 3 == 0) {  // short decimals, as process values mostly are
            double scale = std::pow(10.0, digits(random) % 6);
            value = std::round(mantissa(random) * scale * 100) / scale;
        }
        if (i % 2) value = -value;
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(doubleToText(value), doubleToTextPortable(value)) << value;
        ++compared;
    }
    EXPECT_GT(compared, 19000);
}

}  // namespace
}  // namespace vantry
