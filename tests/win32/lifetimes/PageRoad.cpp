#include "PageRoad.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "ComClientKit.h"
#include "platform/win32/WinHandles.h"

namespace vantry::lifetimes {
namespace {

using win32::ComPtr;
using win32::UniqueBstr;
using comkit::bstr;
using comkit::text;

const wchar_t* const kLoopKinds[] = {L"FIC", L"TIC", L"LIC", L"PIC"};
// The order counts: run addresses FIC101.SP as handle 2 and FIC101.MODE as handle 4, which are
// their places in this list for the first loop.
const struct {
    const wchar_t* field;
    short use;
} kFields[] = {{L"PV", 2}, {L"SP", 2}, {L"OP", 2}, {L"MODE", 1}, {L"DESC", 1}};

// Must equal the number of beforeStep calls in run, where the two GetTag passes count as two; a
// caller that cuts the link at each step loops up to this number.
constexpr int kStepCount = 9;

// Makes a name or message printable in a fault line; a character outside ASCII becomes a question
// mark.
std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Book-keeping of one road run: counts every call and notes unclean answers while the link
// is up. A failed call's error info is taken, so none is left on the thread.
class Recorder {
public:
    // Both arguments are kept by reference and must outlive the recorder.
    Recorder(RoadOutcome& outcome, const std::function<bool()>& linkUp) : outcome_(outcome), linkUp_(linkUp) {}

    // Returns whether the out values may be checked, so callers put expect behind it. A failure is
    // counted even with the link down; only the fault line depends on the link.
    bool call(const char* member, HRESULT hr) {
        ++outcome_.calls;
        if (SUCCEEDED(hr)) return true;
        ++outcome_.failedCalls;
        ComPtr<IErrorInfo> error;
        ::GetErrorInfo(0, error.put());
        char line[96];
        std::snprintf(line, sizeof(line), "%s failed with 0x%08lx", member, static_cast<unsigned long>(hr));
        fault(line);
        return false;
    }
    void expect(bool ok, const char* member, const std::string& got) {
        if (!ok) fault(std::string(member) + " gave " + got);
    }

private:
    void fault(const std::string& line) {
        // The link is asked about when the fault arises, so a cut made by beforeStep already
        // excuses the calls of that same step.
        if (linkUp_()) outcome_.faults.push_back(line);
    }
    RoadOutcome& outcome_;
    const std::function<bool()>& linkUp_;
};

}  // namespace

PageRoad::PageRoad(int loops) {
    for (int i = 0; i < loops; ++i) {
        // The kinds repeat every four loops while the number runs on: FIC101, TIC102, LIC103,
        // PIC104, FIC105.
        const std::wstring loop = kLoopKinds[i % 4] + std::to_wstring(101 + i);
        for (const auto& f : kFields) tags_.push_back(Tag{loop + L"." + f.field, f.use});
    }
}

int PageRoad::steps() const { return kStepCount; }

RoadOutcome PageRoad::run(_DBInterface* db) const {
    // With no cut and the link always taken as up, every unclean answer becomes a fault.
    return run(db, [](int) {}, [] { return true; });
}

RoadOutcome PageRoad::run(_DBInterface* db, const std::function<void(int step)>& beforeStep,
                          const std::function<bool()>& linkUp) const {
    RoadOutcome outcome;
    Recorder record(outcome, linkUp);
    const short count = static_cast<short>(tags_.size());
    int step = 0;

    beforeStep(step++);
    short page = -1;
    if (record.call("NewPage", db->NewPage(&page)) && page < 0) {
        UniqueBstr message;
        db->GetLastErrMsg(message.put());
        record.expect(false, "NewPage", std::to_string(page) + " (" + narrow(text(message.get())) + ")");
    }

    beforeStep(step++);
    for (short k = 0; k < count; ++k) {
        UniqueBstr name = bstr(tags_[static_cast<size_t>(k)].name);
        short handle = 0;
        if (record.call("AddTagName", db->AddTagName(name.get(), 0, tags_[static_cast<size_t>(k)].use, page, &handle)))
            record.expect(handle == k + 1, "AddTagName", narrow(tags_[static_cast<size_t>(k)].name) + " -> " + std::to_string(handle));
    }

    beforeStep(step++);
    short byRef = page, registered = -1;
    if (record.call("HandleCnt", db->get_HandleCnt(&byRef, &registered)))
        record.expect(registered == count && byRef == page, "HandleCnt", std::to_string(registered));

    for (const char* pass : {"GetTag (first read)", "GetTag (cached)"}) {
        beforeStep(step++);
        for (short handle = 1; handle <= count; ++handle) {
            UniqueBstr value;
            if (record.call(pass, db->GetTag(handle, page, value.put())))
                record.expect(::SysStringLen(value.get()) > 0, pass, "an empty value for " + narrow(tags_[static_cast<size_t>(handle - 1)].name));
        }
    }

    beforeStep(step++);
    {
        UniqueBstr data = bstr(L"120");
        UniqueBstr reply;
        const short setPoint = 2;  // FIC101.SP
        if (record.call("PutTag", db->PutTag(data.get(), setPoint, page, reply.put())))
            record.expect(text(reply.get()).rfind(L"FIC101.SP set to", 0) == 0, "PutTag", narrow(text(reply.get())));
    }

    beforeStep(step++);
    {
        const short mode = 4;  // FIC101.MODE
        UniqueBstr current, choice;
        if (record.call("GetTag", db->GetTag(mode, page, current.put())) &&
            record.call("GetChoice", db->GetChoice(mode, current.get(), 1, page, choice.put())))
            record.expect(::SysStringLen(choice.get()) > 0, "GetChoice", "an empty choice");
    }

    // A poll that finds the link broken marks the page as no longer open; the page then
    // releases and closes it, so that the next NewPage connects afresh instead of holding the
    // dead one (a page closed with its tags still counted is not reopened until the idle
    // timer trims it).
    beforeStep(step++);
    bool lost = false;
    auto polled = [&](const char* member, HRESULT hr, short changed) {
        if (!record.call(member, hr)) return;
        record.expect(changed >= 0 && changed <= count, member, std::to_string(changed));
        lost = lost || changed < 0;
    };
    short changed = -1;
    HRESULT hr = db->NextUpdateNoWait(page, &changed);
    polled("NextUpdateNoWait", hr, changed);
    changed = -1;
    hr = db->GetNextUpdate(page, &changed);
    polled("GetNextUpdate", hr, changed);

    beforeStep(step++);
    short status = -1;
    if (record.call("PageDone", db->PageDone(page, &status))) record.expect(status == page, "PageDone", std::to_string(status));
    if (lost) {
        ++outcome.pagesClosed;
        if (record.call("DBClose", db->DBClose(page, &status))) record.expect(status == 0, "DBClose", std::to_string(status));
    }
    return outcome;
}

bool connect(_DBInterface* db) {
    UniqueBstr connectString = bstr(PageRoad::kConnect);
    short status = -1;
    // Both the HRESULT and the status have to be good; the status starts at -1, so one that was
    // never set counts as a failure.
    return SUCCEEDED(db->DBConnect(connectString.get(), &status)) && status == 0;
}

std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

}  // namespace vantry::lifetimes
