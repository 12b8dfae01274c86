// Faults a page cannot fix itself give one event each in the Application log, with the
// program, pid, member, host library and the page's text; repeats within the minute are held
// back; ordinary answers give none.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "ComClientKit.h"
#include "EventCapture.h"
#include "VantryEvents.h"
#include "automation/AutomationError.h"
#include "com/DBInterfaceObject.h"
#include "platform/win32/WinHandles.h"
#include "support/TestPlatform.h"

namespace vantry {
namespace {

using testing::EventCapture;
using testing::ReportedEvent;
using testing::TestPlatform;
using win32::ComPtr;

struct Provoked {
    const char* name;
    DWORD eventId;
    HResult code;  // thrown by the host library's first call; 0: std::bad_alloc
    const char* text;
};

const Provoked kFaults[] = {
    {"library missing", VANTRY_EVENT_HOST_LIBRARY_MISSING, hresult::FileNotFound,
     "File not found: hostlink"},
    {"entry point missing", VANTRY_EVENT_ENTRY_POINT_MISSING, hresult::EntryPointNotFound,
     "Can't find DLL entry point hciintr in hostlink"},
    {"buffer overrun", VANTRY_EVENT_BUFFER_OVERRUN, hresult::BufferOverrun,
     "hostlink wrote past a buffer in hciintr"},
    {"bridge lost", VANTRY_EVENT_BRIDGE_LOST, hresult::BridgeLost,
     "The host bridge VantryBridge.exe ended during the call of hciintr"},
    {"out of memory", VANTRY_EVENT_OUT_OF_MEMORY, 0, "Out of memory"},
    {"type library", VANTRY_EVENT_TYPE_LIBRARY, static_cast<HResult>(TYPE_E_TYPEMISMATCH),
     "The Vantry type library does not match this module"},
};

std::string programName() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    return name.substr(name.find_last_of("\\/") + 1);
}

// A page's object whose host library fails every call as `fault` says.
ComPtr<com::DBInterfaceObject> failingObject(TestPlatform& env, const Provoked& fault) {
    env.host->beforeCall = [&fault](std::string_view) {
        if (fault.code == 0) throw std::bad_alloc();
        throw AutomationError(fault.code, ascii(fault.text));
    };
    return ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(env.platform()));
}

HRESULT callNewPage(IDispatch* object) {
    VARIANT result;
    ::VariantInit(&result);
    HRESULT hr = comkit::invokeByName(object, L"NewPage", {}, &result);
    ::VariantClear(&result);
    return hr;
}

TEST(FaultEvents, EachKindGivesOneEventWithItsTextsAndAThousandRepeatsNoMore) {
    ASSERT_NE(nullptr, std::getenv("VANTRY_EVENT_CAPTURE")) << "run through the suite's runner";
    for (const Provoked& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        EventCapture capture;
        TestPlatform env;
        auto object = failingObject(env, fault);
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(FAILED(callNewPage(object.get())));

        const std::vector<ReportedEvent> events = capture.take();
        ASSERT_EQ(1u, events.size());  // the other 999 are held back for the next minute
        EXPECT_EQ(fault.eventId, events[0].id);
        // The scripted host is no library of this process; a 64-bit one names its bridge.
        const std::string library =
            sizeof(void*) == 8 ? "loaded by the host bridge " : "not loaded";
        const std::vector<std::string> expected = {
            programName(), std::to_string(::GetCurrentProcessId()),
            "NewPage",     library,
            fault.text,    "0"};
        std::vector<std::string> strings = events[0].strings;
        if (strings.size() > 3) strings[3] = strings[3].substr(0, library.size());
        EXPECT_EQ(expected, strings);
    }
}

TEST(FaultEvents, OrdinaryAnswersAndPageMistakesGiveNone) {
    EventCapture capture;
    TestPlatform env;
    env.host->on.hciintr = [](auto&&...) { return int16_t(260); };  // the host refuses
    auto object =
        ComPtr<com::DBInterfaceObject>::attach(new com::DBInterfaceObject(env.platform()));
    EXPECT_EQ(S_OK, callNewPage(object.get()));
    VARIANT result;
    ::VariantInit(&result);
    comkit::invokeByName(object.get(), L"PageDone", {comkit::shortArg(999)}, &result);
    EXPECT_TRUE(capture.take().empty());
}

}  // namespace
}  // namespace vantry
