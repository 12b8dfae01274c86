#include "page_roads.h"

#include <cstdlib>

#include "automation/TextConversion.h"
#include "hostsim.h"

namespace vantry::threads {
namespace {

struct Kind {
    const char* prefix;
    const char* what;
    double high;  // every range starts at 0
};
// The simulated plant's loop kinds, in the order it deals them out.
const Kind kKinds[] = {{"FIC", "Flow", 250}, {"TIC", "Temperature", 400}, {"LIC", "Level", 100},
                       {"PIC", "Pressure", 25}};

// Modes repeat every six loops and kinds every four: loop 10 is LIC111 (10 % 4 = 2) and in MAN (10
// % 6 = 4).
const char* modeOf(int loop) { return loop % 6 == 4 ? "MAN" : loop % 6 == 5 ? "CAS" : "AUTO"; }

bool startsWith(const std::string& text, const std::string& prefix) {
    // compare cuts the length down to the text's own, so a text shorter than the prefix is simply
    // unequal and nothing throws.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isNumberIn(const std::string& text, double low, double high) {
    // Needed because strtod turns an empty text into 0 with end at the terminator, which would
    // pass for a number in a range from 0.
    if (text.empty()) return false;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    return *end == '\0' && value >= low && value <= high;
}

constexpr int kReadLoops = 100;  // 500 tags: more than one handle creation call takes

}  // namespace

const std::string& sharedPlant() {
    // With 8 threads of 6 loops this asks for 48 loops, FIC101 to PIC148.
    static const std::string options =
        "plant=demo;loops=" + std::to_string(kThreads * kLoopsPerThread) + ";scan=100";
    return options;
}

std::string loopName(int loop) { return kKinds[loop % 4].prefix + std::to_string(101 + loop); }
std::string narrow(const BStr& text) { return toUtf8(text); }

ThreadRoads::ThreadRoads(int thread, RoadLog& log) : thread_(thread), log_(log) {}

// Thread 1 owns loops 6 to 11: this is loop 6, LIC107, and moveTarget is loop 10, LIC111.
std::string ThreadRoads::ownLoop() const { return loopName(kLoopsPerThread * thread_); }
std::string ThreadRoads::moveTarget() const { return loopName(kLoopsPerThread * thread_ + 4); }

void ThreadRoads::start(const char* road) { log_.road = road; }
// Counts under the name that start left in log_.road, whether or not mismatches were logged on the
// way.
void ThreadRoads::finish() { ++log_.runs[log_.road]; }

int16_t ThreadRoads::openPage(DBInterface& db, const std::string& options) {
    db.DBConnect(ascii(options));
    int16_t page = db.NewPage();
    if (page < 0) {
        log_.problem("NewPage gave " + std::to_string(page) + ": " + narrow(db.GetLastErrMsg()));
        return -1;
    }
    log_.expectEq(narrow(db.GetLastErrMsg()), "Last Open OK", "GetLastErrMsg after NewPage");
    return page;
}

bool ThreadRoads::registerTags(DBInterface& db, int16_t page, const std::vector<Tag>& tags) {
    // The page must hold no tags yet: the first is expected as handle 1, the second as 2. Callers
    // use these numbers as constants, so the first mismatch ends the registration.
    for (size_t i = 0; i < tags.size(); ++i)
        if (!log_.expectEq(db.AddTagName(ascii(tags[i].name), 0, tags[i].use, page),
                           static_cast<int16_t>(i + 1), "AddTagName " + tags[i].name))
            return false;
    return true;
}

bool ThreadRoads::expectValue(DBInterface& db, int16_t page, int16_t handle) {
    // A leading % marks an error answer; an empty text passes, and the value itself is not
    // compared.
    std::string value = narrow(db.GetTag(handle, page));
    return log_.expect(value.empty() || value[0] != '%',
                       "GetTag(" + std::to_string(handle) + ") gave " + value);
}

bool ThreadRoads::drainUpdates(DBInterface& db, int16_t page, int16_t tagCount, int16_t wanted) {
    // The shared plant scans every 100 ms, so a queue runs dry after a few polls; the cap
    // only keeps a thread from spinning.
    bool seen = false;
    for (int i = 0; i < 20 * tagCount; ++i) {
        int16_t handle = db.NextUpdateNoWait(page);
        // Handle 0 says that nothing is waiting, so the default wanted of 0 never matches and the
        // result is then false.
        if (handle == 0) break;
        if (!log_.expect(handle >= 1 && handle <= tagCount,
                         "NextUpdateNoWait gave " + std::to_string(handle)))
            break;
        // Goes on after wanted has come, so that the queue is emptied for the caller's next
        // checks.
        seen = seen || handle == wanted;
        expectValue(db, page, handle);
    }
    return seen;
}

int32_t ThreadRoads::nodeOf(DBInterface& db, int16_t page, int16_t handles) {
    // The detail of handle 0 is the connection's own: "Node N on plant demo: L loops, H handles".
    std::string detail = narrow(db.SetDetail(0, page));
    std::string tail = " loops, " + std::to_string(handles) + " handles";
    size_t on = detail.find(" on plant demo: ");
    if (!log_.expect(startsWith(detail, "Node ") && on != std::string::npos &&
                         detail.find(tail) != std::string::npos,
                     "SetDetail(0) gave " + detail))
        return 0;
    // The number sits between "Node ", 5 characters, and the found position: in "Node 12 on plant
    // demo: " that is 7, so 2 characters are taken.
    return std::atoi(detail.substr(5, on - 5).c_str());
}

void ThreadRoads::openAndReusePages() {
    start("pages");
    {
        DBInterface db;
        db.DBConnect(ascii("plant=demo;loops=4;seed=" + std::to_string(200 + thread_)));
        log_.expectEq(db.NewPage(), 0, "first NewPage");
        log_.expectEq(narrow(db.GetLastErrMsg()), "Last Open OK", "GetLastErrMsg");
        // The library's last message is the one this thread's connection left, whatever
        // the other threads did meanwhile.
        std::string connected = narrow(db.LastComMsg());
        int32_t node = nodeOf(db, 0, 0);
        log_.expectEq(connected, "Node " + std::to_string(node) + " connected to plant demo: 4 loops, 20 tags",
                      "LastComMsg after NewPage");
        log_.expectEq(db.NewPage(), 0, "NewPage while page 0 holds no handles");
        if (!registerTags(db, 0, {{"FIC101.PV", 2}})) return;
        // This read gives page 0 its handle; registering alone does not make NewPage move on to
        // page 1.
        expectValue(db, 0, 1);
        log_.expectEq(db.NewPage(), 1, "NewPage while page 0 is in use");
        int16_t first = 0;
        log_.expectEq(db.HandleCnt(first), 1, "HandleCnt(0)");
        if (!registerTags(db, 1, {{"TIC102.PV", 2}})) return;
        expectValue(db, 1, 1);
        log_.expectEq(db.PageDone(1), 1, "PageDone(1)");
        log_.expectEq(db.NewPage(), 1, "NewPage after PageDone(1)");
        log_.expectEq(db.DBClose(1), 0, "DBClose(1)");
        log_.expectEq(db.NewPage(), 1, "NewPage after DBClose(1)");
        // Page 1 is already open from the call above, so NewPage is asked for 2 to 5 only. The
        // read gives each page its handle and so keeps NewPage from handing the same page out
        // again; with page 0 that makes six in use.
        for (int16_t k = 1; k < 6; ++k) {
            if (k > 1) log_.expectEq(db.NewPage(), k, "NewPage for page " + std::to_string(k));
            if (!registerTags(db, k, {{"LIC103.PV", 2}})) return;
            expectValue(db, k, 1);
        }
        log_.expectEq(db.NewPage(), -1, "a seventh NewPage");
        log_.expectEq(narrow(db.GetLastErrMsg()), "Too Many Open Pages", "GetLastErrMsg");
        log_.expectEq(db.DBClose(0), 0, "DBClose(0)");
    }  // the object ends pages 1 to 5 itself
    finish();
}

void ThreadRoads::readAPage() {
    start("read");
    DBInterface db;
    int16_t page = openPage(db, "plant=demo;loops=" + std::to_string(kReadLoops) + ";seed=" + std::to_string(100 + thread_));
    if (page < 0) return;
    const char* const fields[] = {".PV", ".SP", ".OP", ".MODE", ".DESC"};
    std::vector<Tag> tags;
    for (int loop = 0; loop < kReadLoops; ++loop)
        for (int f = 0; f < 5; ++f) tags.push_back({loopName(loop) + fields[f], int16_t(f < 3 ? 2 : 1)});
    tags.push_back({"FIC101.PV", 4096});  // a sum tag
    tags.push_back({"FIC101.DESC", 7});   // a use the component does not read
    if (!registerTags(db, page, tags)) return;

    for (int16_t h = 1; h <= kReadLoops * 5; ++h) {
        int loop = (h - 1) / 5, field = (h - 1) % 5;
        const Kind& kind = kKinds[loop % 4];
        std::string value = narrow(db.GetTag(h, page));
        std::string what = "GetTag of " + tags[static_cast<size_t>(h - 1)].name + " gave " + value;
        switch (field) {
            case 0:
            case 1: log_.expect(isNumberIn(value, 0, kind.high), what); break;
            case 2: log_.expect(isNumberIn(value, 0, 100), what); break;
            case 3: log_.expectEq(value, modeOf(loop), "GetTag of " + tags[static_cast<size_t>(h - 1)].name); break;
            case 4: log_.expect(startsWith(value, std::string(kind.what) + ", "), what); break;
        }
    }
    log_.expectEq(narrow(db.GetTag(kReadLoops * 5 + 1, page)), "SUM USE OK", "GetTag of a sum tag");
    log_.expectEq(narrow(db.GetTag(kReadLoops * 5 + 2, page)), "", "GetTag of use 7");
    int16_t handle = 2, onPage = page;
    log_.expectEq(narrow(db.RetTagName(handle, onPage)), "FIC101.SP" + std::string(71, ' '), "RetTagName(2)");
    log_.expectEq(db.PageDone(page), page, "PageDone");
    finish();
}

void ThreadRoads::writeAndReadBack() {
    start("write");
    DBInterface db;
    int16_t page = openPage(db, sharedPlant());
    if (page < 0) return;
    const std::string loop = ownLoop();
    if (!registerTags(db, page, {{loop + ".SP", 2}, {loop + ".PV", 2}, {loop + ".MODE", 1}})) return;
    expectValue(db, page, 1);

    // Every round a set point that the last one did not leave, within every kind's range.
    double value = 1 + static_cast<double>(log_.round % 40) * 0.5;
    std::string text = narrow(doubleToText(value));
    std::string reply = narrow(db.PutTag(ascii(text), 1, page));
    ++log_.writes;
    log_.expect(startsWith(reply, loop + ".SP set to "), "PutTag " + text + " gave " + reply);
    log_.expect(drainUpdates(db, page, 3, 1), "the written set point came as no update");
    log_.expectEq(narrow(db.GetTag(1, page)), text, "GetTag after writing " + text);

    reply = narrow(db.PutTag(u"999", 1, page));
    ++log_.writes;
    log_.expect(startsWith(reply, "%" + loop + ".SP takes 0.0 to "), "PutTag 999 gave " + reply);
    reply = narrow(db.PutTag(u"1", 2, page));
    ++log_.writes;
    log_.expectEq(reply, "%" + loop + ".PV is read-only", "PutTag on the PV");
    log_.expectEq(narrow(db.PutTag(u"1", 4, page)), "%Invalid Handle/PageNdx", "PutTag on no tag");
    log_.expectEq(narrow(db.GetTag(1, page)), text, "GetTag after the refusals");
    log_.expectEq(db.DBClose(page), 0, "DBClose");
    finish();
}

void ThreadRoads::pollAcrossALinkCut(bool cutLink) {
    start(cutLink ? "link cut" : "poll");
    DBInterface db;
    int16_t page = openPage(db, sharedPlant());
    if (page < 0) return;
    const std::string loop = ownLoop();
    if (!registerTags(db, page, {{loop + ".PV", 2}, {loop + ".SP", 2}, {loop + ".MODE", 1}, {loop + ".DESC", 1}}))
        return;
    expectValue(db, page, 1);
    int16_t first = db.GetNextUpdate(page);  // instant sleep: 20 polls cost nothing
    log_.expect(first >= 0 && first <= 4, "GetNextUpdate gave " + std::to_string(first));
    // Empties the queue, so that the handles found after the cut are ones the cut put back.
    drainUpdates(db, page, 4);
    int32_t node = nodeOf(db, page, 4);
    if (node == 0 || !cutLink) {
        finish();
        return;
    }

    log_.expectEq(hostsim_cut_link(node), 0, "hostsim_cut_link");
    log_.expectEq(db.GetNextUpdate(page), -1, "GetNextUpdate on a cut link");
    for (int16_t h = 2; h <= 4; ++h) log_.expectEq(db.NextUpdateNoWait(page), h, "queued again");
    // The node number read before the cut is part of the expected text, and the link error appears
    // there less 256.
    log_.expectEq(narrow(db.GetTag(1, page)),
                  "%1/" + std::to_string(node) + "/ HLink Error " + std::to_string(HOSTSIM_LINK_DOWN - 256) +
                      " GETAS 4",
                  "GetTag on a cut link");
    log_.expectEq(hostsim_restore_link(node), 0, "hostsim_restore_link");
    drainUpdates(db, page, 4);
    expectValue(db, page, 1);
    finish();
}  // the object ends the page

void ThreadRoads::displays() {
    start("displays");
    DBInterface db;
    const std::string user = "op" + std::to_string(thread_);
    // Set before the page is opened; the connection's detail further down has to end with this
    // user.
    log_.expectEq(narrow(db.BeUser(u"PLANT", ascii(user))), "Set", "BeUser");
    int16_t page = openPage(db, sharedPlant());
    if (page < 0) return;
    const std::string loop = ownLoop(), target = moveTarget();
    if (!registerTags(db, page, {{loop + ".MODE", 1}, {loop + ".SP", 2}, {loop + ".PV", 2}})) return;
    expectValue(db, page, 1);

    log_.expectEq(narrow(db.GetChoice(1, u"AUTO", 1, page)), "CAS", "GetChoice up");
    log_.expectEq(narrow(db.GetChoice(1, u"AUTO", -1, page)), "MAN", "GetChoice down");
    log_.expectEq(narrow(db.GetChoice(3, u"", 1, page)), "%" + loop + ".PV has no choices", "GetChoice of a PV");
    std::string prompt = narrow(db.EntryPrompt(2, page));
    log_.expect(startsWith(prompt, "5/1/Enter set point of " + loop + ", 0.0 to "), "EntryPrompt gave " + prompt);
    log_.expectEq(narrow(db.EntryPrompt(0, page)), "40/0/Enter tag name", "EntryPrompt(0)");
    std::string detail = narrow(db.SetDetail(3, page));
    log_.expect(startsWith(detail, loop + " "), "SetDetail(3) gave " + detail);
    detail = narrow(db.SetDetail(0, page));
    std::string working = " loops, 3 handles, working as PLANT\\" + user;
    // The sizes are compared first because the subtraction is unsigned: for a shorter detail it
    // would wrap and compare would throw.
    log_.expect(startsWith(detail, "Node ") && detail.size() > working.size() &&
                    detail.compare(detail.size() - working.size(), working.size(), working) == 0,
                "SetDetail(0) gave " + detail);

    log_.expectEq(narrow(db.MoveTags(Variant(ascii(loop + ".SP")), Variant(ascii(target + ".SP")), 0, page)),
                  "OK", "MoveTags to " + target);
    ++log_.moves;
    log_.expectEq(narrow(db.MoveTags(Variant(ascii(loop + ".SP")), Variant(ascii(loop + ".PV")), 0, page)),
                  "%MoveTags SysErr = " + std::to_string(HOSTSIM_WRITE_REFUSED), "MoveTags to a PV");
    ++log_.moves;
    // The shared plant ends at PIC148, so there is no loop 999. The unknown source ends the call
    // before the move, which is why moves is not raised.
    std::string refused = narrow(db.MoveTags(Variant(u"FIC999.SP"), Variant(ascii(loop + ".SP")), 0, page));
    log_.expect(startsWith(refused, "%From Tag Err - "), "MoveTags from no tag gave " + refused);
    log_.expectEq(db.PageDone(page), page, "PageDone");
    finish();
}

}  // namespace vantry::threads
