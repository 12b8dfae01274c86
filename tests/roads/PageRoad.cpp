/*
 * Drives DBInterface objects through a seeded random series of script calls and host faults, and
 * stops at the first answer or state that cannot be right. Each step picks a client, makes a call
 * or arms a fault, and logs it; check then compares the objects' pages with the simulated host and
 * with the plant's own values. Clients, faults and checks share one host and one random sequence,
 * so the order of draws is part of a road. What a script registered is kept apart from the
 * object's own page table, which lets the two be compared.
 */
#include "PageRoad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "NodeWatch.h"
#include "PlantTruth.h"
#include "core/DBInterface.h"
#include "core/PageTable.h"
#include "hostsim.h"
#include "support/TestPlatform.h"

namespace vantry::roads {
namespace {

constexpr int kLoops = 20;  // 100 tags: names repeat on a page, values seldom do

// Entry points a road reaches often stand twice, so their failures come more often.
const std::vector<std::string> kFailingEntries = {
    "GetNodeNdx", "hciintr", "hciintr", "hcbeuser", "hchdele", "hchdele", "hctintr", "hctintr",
    "hcnm2id", "hchcrea", "hchcrea", "hchcrea", "hcgetas", "hcgetas", "hcgetre", "hcgetre",
    "hcputas", "hcputas", "ClearWaitTime", "quick_get_block", "SetWaitTime", "WaitDone",
    "hcqupdt", "hcqupdt", "ClearWaitDone", "HSleep", "GetLastComMsg", "hchndnl", "hcientr",
    "hcxdodo", "hcdmove"};
// Statuses on both sides of zero. armFault does not use them for GetNodeNdx, where a positive
// number would pass for a node.
const std::vector<int16_t> kStatuses = {2, 5, 7, 12, 256, 257, 260, 300, -1, -3};
// Repeats are weights: uses 1 and 2 come four times in ten each, 4096 and 7 once in ten each.
// checkRead expects a different kind of answer for each of the first three and an empty one for 7.
const std::vector<int16_t> kUses = {1, 1, 1, 1, 2, 2, 2, 2, 4096, 7};

// Makes a value fit for one log line: units outside 32 to 126 become dots, and the dots at the end
// appear past 48 units. A text of 60 units shows 48 of them and the ellipsis.
std::string shown(const BStr& text) {
    std::string out;
    for (char16_t c : text.substr(0, 48)) out += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    return "\"" + out + (text.size() > 48 ? "...\"" : "\"");
}

// Takes plain remainders of std::mt19937, whose output the standard fixes, rather than a library
// distribution, whose results may differ between implementations. The same seed thus gives the
// same draws everywhere.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // Answers 0 to n - 1. n must not be 0, as the remainder would then divide by zero, so callers
    // test for empty lists first.
    int below(size_t n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Answers a reference into the list, which must not be empty and must outlive the use of the
    // result.
    template <typename T>
    const T& pick(const std::vector<T>& items) { return items[static_cast<size_t>(below(items.size()))]; }

private:
    std::mt19937 engine_;
};

// A page as the script that holds it knows it: what it registered, by handle.
struct HeldPage {
    int16_t index = 0;
    std::vector<std::string> names;  // handle h: names[h - 1]
    // Runs parallel to names: the use of handle h is uses[h - 1].
    std::vector<int16_t> uses;
    std::set<int16_t> spoiled;       // handles the host made from identifiers it no longer knew
};

// One DBInterface object and the script that drives it.
struct Client {
    // Shared with the object's platform and kept here too, so that destroy can still ask for stray
    // calls and open nodes once the object is gone.
    std::shared_ptr<NodeWatch> watch;
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>();
    std::shared_ptr<testing::CountingPump> events = std::make_shared<testing::CountingPump>();
    std::unique_ptr<DBInterface> db;
    std::vector<HeldPage> pages;

    // Looks into the object's own page table, not at what the script believes. The index is not
    // checked here, and db must be set, so this must not be called between destroy and the new
    // client.
    const Page& page(int16_t k) const { return DBInterfaceProbe::pages(*db)[k]; }
};

// Thrown by Road::unsound and caught in runRoad, so the first fault found ends the road.
struct Unsound {
    std::string what;
};

// What a step did. check tells just Clock apart from the rest, because plant values may move in
// that step.
enum class Step { Open, Register, Read, Write, Poll, Glitch, Done, Close, Tick, Replace, Fault, Clock, Clear };

// One road in three runs on a plant whose DESC texts are long, so that a page's text values
// outgrow its 20000-character buffer: 200 to 600 characters, by seed.
int descLength(uint32_t seed) { return seed % 3 == 0 ? 200 + static_cast<int>(seed * 37 % 401) : 0; }

// Seed 3 gives 200 + 111 % 401 = 311, hence "plant=demo;loops=20;seed=3;desc=311". Seed 4 has no
// desc part. The product in descLength may wrap for large seeds, but the remainder keeps the
// length within 200 to 600.
std::string connectString(uint32_t seed) {
    std::string connect = "plant=demo;loops=" + std::to_string(kLoops) + ";seed=" + std::to_string(seed);
    if (int length = descLength(seed)) connect += ";desc=" + std::to_string(length);
    return connect;
}

// One run from creation to destruction. Its clients' event handlers hold a pointer to it, so it
// must stay where it was built.
class Road {
public:
    Road(const RoadOptions& options, RoadOutcome& outcome)
        : options_(options), outcome_(outcome), random_(options.seed),
          connect_(connectString(options.seed)), longTexts_(descLength(options.seed) > 0) {}

    void run() {
        // Built from the same string that each client connects with, so that both describe the
        // same plant.
        truth_ = std::make_unique<PlantTruth>(connect_, kLoops);
        for (int i = 0; i < options_.objects; ++i) clients_.push_back(newClient(static_cast<size_t>(i)));
        for (step_ = 1; step_ <= options_.steps; ++step_) {
            Step kind = takeStep();
            check(kind);
        }
        // step_ is now one past the last step: after 100 steps, these lines are numbered 101. No
        // check follows, since it would read the pages of objects that no longer exist.
        for (size_t i = 0; i < clients_.size(); ++i) destroy(i);
    }

private:
    std::unique_ptr<Client> newClient(size_t i) {
        auto c = std::make_unique<Client>();
        Platform platform = defaultPlatform();
        // The watch wraps the default host and then takes its place in the platform, before the
        // object is built. Calls the object makes from its constructor on are therefore seen.
        c->watch = std::make_shared<NodeWatch>(platform.host);
        platform.host = c->watch;
        platform.timers = c->timers;
        platform.events = c->events;
        // Ticks may arrive inside GetNextUpdate's wait, as the thread's events run there.
        c->events->onPump = [this, timers = c->timers.get()] {
            // This draw happens in the middle of a DBInterface call, so the number of pumps in a
            // wait shifts the draws of later steps as well.
            if (random_.chance(20)) timers->tick();
        };
        c->db = std::make_unique<DBInterface>(std::move(platform));
        c->db->DBConnect(ascii(connect_));
        // Of a hundred clients, about 30 ask for a user and 6 of these name "bad user". The answer
        // is not looked at: the road goes on either way.
        if (random_.chance(30)) c->db->BeUser(u"PLANT", random_.chance(80) ? u"operator" : u"bad user");
        log("o" + std::to_string(i) + " created");
        return c;
    }

    void log(const std::string& line) {
        outcome_.road.push_back(std::to_string(step_) + ". " + line);
    }
    // Does not return, and callers rely on that: checkRead indexes its lists right after ruling
    // out a handle beyond them.
    [[noreturn]] void unsound(const std::string& what) {
        throw Unsound{"step " + std::to_string(step_) + ": " + what};
    }

    std::string who(size_t c, int16_t page = -1) const {
        return "o" + std::to_string(c) + (page >= 0 ? " p" + std::to_string(page) : "");
    }

    // The pointer goes into the pages list, so it holds until a page is added or released. Null
    // means that the script does not hold the index.
    HeldPage* heldPage(Client& c, int16_t index) {
        for (HeldPage& p : c.pages)
            if (p.index == index) return &p;
        return nullptr;
    }

    // Erasing shifts the list, so a HeldPage reference taken before must not be used afterwards.
    // That is why done and close take the index by value.
    void release(Client& c, int16_t index) {
        c.pages.erase(std::remove_if(c.pages.begin(), c.pages.end(),
                                     [&](const HeldPage& p) { return p.index == index; }),
                      c.pages.end());
    }

    // Rolls of 0 to 99 in bands, for a client that holds pages: open 8, register 18, read 22,
    // write 10, poll 6, glitch 2, done 3, close 3, clear 6, tick 4, replace 2, fault 13, clock 3.
    Step takeStep() {
        size_t ci = static_cast<size_t>(random_.below(clients_.size()));
        Client& c = *clients_[ci];
        // Page -1 means that no page was touched, and check then skips the handle comparison for
        // this step.
        touched_ = {ci, -1};
        int roll = random_.below(100);
        if (roll >= 92 && roll < 95) return stepClock();
        if (roll >= 79 && roll < 92) return armFault();
        if (roll >= 77 && roll < 79) return replace(ci);
        if (roll >= 73 && roll < 77) return tick(ci);
        // A client without pages opens one for any roll left at this point. The test must stand
        // before the page is drawn, as below cannot take 0.
        if (c.pages.empty() || roll < 8) return open(ci);

        HeldPage& p = c.pages[static_cast<size_t>(random_.below(c.pages.size()))];
        touched_.second = p.index;
        if (roll < 26) return registerTags(ci, p);
        if (roll < 48) return read(ci, p);
        if (roll < 58) return write(ci, p);
        if (roll < 64) return poll(ci, p);
        if (roll < 66) return glitch(ci, p);
        if (roll < 69) return done(ci, p.index);
        if (roll < 72) return close(ci, p.index);
        return clear(ci, p);
    }

    Step open(size_t ci) {
        Client& c = *clients_[ci];
        // Taken before the call, so that a difference afterwards shows that NewPage itself asked
        // the host for a node.
        const long requests = c.watch->nodeRequests();
        int16_t page = c.db->NewPage();
        log(who(ci) + " NewPage() = " + std::to_string(page) +
            (page < 0 ? " " + shown(c.db->GetLastErrMsg()) : ""));
        // The object never holds a page it cannot hand out: a full table means every page
        // holds a script's tags.
        if (page == -1 && c.db->GetLastErrMsg() == u"Too Many Open Pages")
            for (int16_t k = 0; k < kPageCount; ++k)
                if (c.page(k).tags.created() == 0)
                    unsound(who(ci) + " answered Too Many Open Pages, but page " + std::to_string(k) +
                            " holds no tags (node " + std::to_string(c.page(k).link.node()) + ")");
        // Nor does it ask for a new node while it keeps one that serves no page: a page
        // without tags whose connection is not open (its link was lost) is connected afresh
        // first, its old node ended.
        if (c.watch->nodeRequests() != requests)
            for (int16_t k = 0; k < kPageCount; ++k) {
                const Page& kept = c.page(k);
                if (kept.tags.created() == 0 && kept.link.node() != 0 && !kept.link.isOpen())
                    unsound(who(ci) + " NewPage asked for a node while page " + std::to_string(k) +
                            " keeps node " + std::to_string(kept.link.node()) +
                            ", which serves no page: no tags and no open connection");
            }
        // An index the script went on using after DBClose may be handed out again. Its entry then
        // stays, old names included, rather than being added twice; registerTags cuts the names
        // once numbering starts again.
        if (page >= 0 && !heldPage(c, page)) c.pages.push_back(HeldPage{page, {}, {}, {}});
        touched_.second = page;
        return Step::Open;
    }

    Step registerTags(size_t ci, HeldPage& p) {
        Client& c = *clients_[ci];
        // Eight batches in a hundred register 300 to 599 tags, the others 1 to 4.
        const int count = random_.chance(8) ? 300 + random_.below(300) : 1 + random_.below(4);
        const int16_t detail = static_cast<int16_t>(random_.below(3));
        std::string summary;
        int refused = 0;
        int16_t first = 0, last = 0;
        // The favoured names stand at positions 4, 9 and so on up to 99, one for each of the 20
        // loops.
        for (int i = 0; i < count; ++i) {
            // Long-text roads favour the DESC tags, whose texts fill the buffer.
            const std::string& name =
                longTexts_ && random_.chance(50)
                    ? truth_->names()[static_cast<size_t>(5 * random_.below(kLoops) + 4)]
                    : random_.pick(truth_->names());
            int16_t use = random_.pick(kUses);
            int16_t h = c.db->AddTagName(ascii(name), detail, use, p.index);
            if (count <= 4) summary += " " + name + "/" + std::to_string(use) + "=" + std::to_string(h);
            // A refused tag has no handle, so nothing is recorded for it.
            if (h <= 0) {
                ++refused;
                continue;
            }
            // A handle at or below what the page had means its numbering started again.
            p.names.resize(static_cast<size_t>(h));
            // Both lists change length together, so one handle indexes either. If a page with 40
            // names gets handle 1, 39 entries go and the first is overwritten below.
            p.uses.resize(static_cast<size_t>(h));
            p.names[static_cast<size_t>(h - 1)] = name;
            p.uses[static_cast<size_t>(h - 1)] = use;
            // Zero serves as "none yet", since recorded handles start at 1. If numbering starts
            // again within a batch, first may be greater than last.
            if (first == 0) first = h;
            last = h;
        }
        if (count > 4)
            summary = " " + std::to_string(count) + " tags: handles " + std::to_string(first) +
                      ".." + std::to_string(last) + ", " + std::to_string(refused) + " refused";
        log(who(ci, p.index) + " AddTagName" + summary + " (detail " + std::to_string(detail) + ")");
        return Step::Register;
    }

    int16_t someHandle(const HeldPage& p) {
        // With 4 names the handle is 1 to 4, and in about one call of twenty 1 to 5, where 5 was
        // not registered. With no names the span is 1, which keeps below from getting 0.
        int span = static_cast<int>(p.names.size()) + (random_.chance(5) || p.names.empty() ? 1 : 0);
        return static_cast<int16_t>(1 + random_.below(static_cast<size_t>(span)));
    }

    Step read(size_t ci, HeldPage& p) {
        Client& c = *clients_[ci];
        int16_t h = someHandle(p);
        BStr value = c.db->GetTag(h, p.index);
        // Logged before the check, so that a road that ends here still shows the answer that ended
        // it.
        log(who(ci, p.index) + " GetTag(" + std::to_string(h) + ") = " + shown(value));
        checkRead(c, p, h, value);
        return Step::Read;
    }

    // Whatever the page answers, it is a failure text or a value that the tag registered
    // as h has had: never another tag's, and never an empty or a cut text that it never had.
    void checkRead(const Client& c, HeldPage& p, int16_t h, const BStr& value) {
        // A leading percent sign marks a failure text, which is accepted for any handle,
        // registered or not.
        if (!value.empty() && value[0] == u'%') return;
        if (h > static_cast<int16_t>(p.names.size()))
            unsound("GetTag(" + std::to_string(h) + ") of a handle never registered answered " + shown(value));
        const std::string& name = p.names[static_cast<size_t>(h - 1)];
        const int16_t use = p.uses[static_cast<size_t>(h - 1)];
        bool sound = false;
        switch (use) {
            case 1:
                // An empty text that the tag never had passes just when the host made the handle
                // without a tag. The host is asked only once the text itself has not matched.
                sound = truth_->hadText(name, value) || (value.empty() && spoiled(c, p, h));
                break;
            case 2:
                sound = truth_->hadNumber(name, value);
                break;
            case 4096:
                sound = value == u"SUM USE OK";
                break;
            default:
                // A use outside the three above must answer nothing; kUses holds 7 for this case.
                sound = value.empty();
                break;
        }
        if (!sound)
            unsound("GetTag(" + std::to_string(h) + ") answered " + shown(value) + ", which " + name +
                    " (use " + std::to_string(use) + ") never had; the host's handle " +
                    std::to_string(h) + " on the page's node is " +
                    hostTagOf(c.page(p.index).link.node(), h));
    }

    bool spoiled(const Client& c, HeldPage& p, int16_t h) {
        char name[64];
        // Zero from the host means a handle that exists without a tag. The mark is kept with the
        // page, so it still counts when a later question to the host would answer otherwise.
        if (hostsim_handle_tag(c.page(p.index).link.node(), h, name, sizeof name) == 0) p.spoiled.insert(h);
        return p.spoiled.count(h) > 0;
    }

    static std::string hostTagOf(int32_t node, int16_t h) {
        char name[64] = {};
        // Above zero the name was filled in, zero is a handle without a tag, and below zero the
        // node has no such handle.
        int known = hostsim_handle_tag(node, h, name, sizeof name);
        return known > 0 ? std::string(name) : known == 0 ? "a handle without a tag" : "not there";
    }

    std::string valueFor(const std::string& name) {
        // Text that is no number, sent now and then to whatever tag the handle stands for.
        if (random_.chance(8)) return "abc";
        auto ends = [&](const char* field) {
            std::string f(field);
            return name.size() > f.size() && name.compare(name.size() - f.size(), f.size(), f) == 0;
        };
        char text[32];
        if (ends(".SP")) {
            double now = std::atof(truth_->now(name).c_str());
            // The factor runs from 0.8 to 1.199, so a setpoint of 50 gives 41.00 to 60.95. The
            // added 1 moves a setpoint of 0 too.
            std::snprintf(text, sizeof text, "%.2f", now * (0.8 + random_.below(400) / 1000.0) + 1);
            return text;
        }
        if (ends(".OP")) {
            std::snprintf(text, sizeof text, "%.1f", random_.below(1000) / 10.0);
            return text;
        }
        // The list is a temporary, but the picked item is copied into the result before the list
        // goes.
        if (ends(".MODE")) return random_.pick(std::vector<std::string>{"MAN", "AUTO", "CAS"});
        return "50";
    }

    Step write(size_t ci, HeldPage& p) {
        Client& c = *clients_[ci];
        int16_t h = someHandle(p);
        const bool known = h <= static_cast<int16_t>(p.names.size());
        // Empty for an unregistered handle, so a change to any named tag then counts as unsound.
        const std::string target = known ? p.names[static_cast<size_t>(h - 1)] : std::string();
        const std::string value = known ? valueFor(target) : "50";
        BStr reply = c.db->PutTag(ascii(value), h, p.index);
        log(who(ci, p.index) + " PutTag(\"" + value + "\", " + std::to_string(h) + ") = " + shown(reply));

        // The write changes the tag registered as h, and no other.
        std::set<std::string> changed = truth_->look();
        // A refused write may change nothing. An accepted one need not show a change, as the value
        // may be the one already there. The look above also takes up the write's own change, which
        // check would otherwise report as unexplained.
        const bool refused = !reply.empty() && reply[0] == u'%';
        for (const std::string& name : changed)
            if (refused || name != target)
                unsound("PutTag(\"" + value + "\", " + std::to_string(h) + ") on a tag registered as " +
                        (known ? target : "nothing") + (refused ? ", refused," : "") + " changed " + name);
        return Step::Write;
    }

    Step poll(size_t ci, HeldPage& p) {
        Client& c = *clients_[ci];
        const bool wait = random_.chance(25);
        int16_t h = wait ? c.db->GetNextUpdate(p.index) : c.db->NextUpdateNoWait(p.index);
        // A failed poll answers the host status negated, which for a negative status looks
        // like a handle: the answer itself is not checked, what the poll left in the cache is.
        log(who(ci, p.index) + (wait ? " GetNextUpdate() = " : " NextUpdateNoWait() = ") + std::to_string(h));
        return Step::Poll;
    }

    // A brief link cut that a poll reports, and the page given back once the link is up.
    Step glitch(size_t ci, HeldPage& p) {
        Client& c = *clients_[ci];
        // Read before the poll, so that the restore reaches the very node that was cut, even if
        // the page keeps another one by then.
        const int32_t node = c.page(p.index).link.node();
        hostsim_cut_link(node);
        int16_t h = c.db->NextUpdateNoWait(p.index);
        hostsim_restore_link(node);
        log("the link of node " + std::to_string(node) + " is cut; " + who(ci, p.index) +
            " NextUpdateNoWait() = " + std::to_string(h) + "; the link is restored");
        // p is gone after this call. touched_ still names the page, but checkHandles finds no
        // entry for it and leaves it alone.
        done(ci, p.index);
        return Step::Glitch;
    }

    Step done(size_t ci, int16_t index) {
        Client& c = *clients_[ci];
        int16_t result = c.db->PageDone(index);
        log(who(ci, index) + " PageDone() = " + std::to_string(result));
        // The script lets go of the page whatever PageDone answered, so a failed answer does not
        // keep the entry.
        release(c, index);
        return Step::Done;
    }

    Step close(size_t ci, int16_t index) {
        Client& c = *clients_[ci];
        // If the index is kept, its names are kept too: later reads through it must answer a
        // failure or a value of the tag registered under that handle.
        int16_t result = c.db->DBClose(index);
        log(who(ci, index) + " DBClose() = " + std::to_string(result));
        // Now and then the script goes on using the index it closed.
        if (random_.chance(80)) release(c, index);
        return Step::Close;
    }

    Step clear(size_t ci, HeldPage& p) {
        int16_t index = p.index;
        // The script's names stay as they are. Should numbering start again, the next handle from
        // AddTagName shows it and registerTags cuts the list.
        clients_[ci]->db->ClearDBBuf(index);
        log(who(ci, index) + " ClearDBBuf()");
        return Step::Clear;
    }

    Step tick(size_t ci) {
        int ticks = random_.chance(30) ? 12 : 1;
        for (int i = 0; i < ticks; ++i) clients_[ci]->timers->tick();
        log(who(ci) + " " + std::to_string(ticks) + " idle tick(s)");
        return Step::Tick;
    }

    void destroy(size_t ci) {
        Client& c = *clients_[ci];
        // The object goes first, since its destructor may still call the host; strays and open
        // nodes are then read from the watch, which outlives it.
        c.db.reset();
        log(who(ci) + " destroyed");
        for (const std::string& stray : c.watch->takeStrayCalls()) unsound(who(ci) + ": " + stray);
        if (!c.watch->held().empty())
            unsound(who(ci) + " was destroyed and left node " +
                    std::to_string(*c.watch->held().begin()) + " open");
    }

    Step replace(size_t ci) {
        destroy(ci);
        // Must follow at once, because the checks after the step read the pages of each client and
        // the old one has no object left.
        clients_[ci] = newClient(ci);
        return Step::Replace;
    }

    // Arms a fault for later calls, by roll: 50 in a hundred fail an entry point, 12 shorten an
    // answer, 13 spoil a create, 15 cut a link and 10 restore the links.
    Step armFault() {
        int roll = random_.below(100);
        if (roll >= 50 && roll < 62) {
            // Success with fewer values than asked, or none.
            const char* entry = random_.chance(50) ? "hcgetas" : "hcgetre";
            long passes = random_.below(4);
            // Zero values come in about two cases of three: half by the first draw, and a third of
            // the other half, which draws 0 to 2.
            int16_t values = static_cast<int16_t>(random_.chance(50) ? 0 : random_.below(3));
            hostsim_short_after(entry, passes, values);
            log("the host answers " + std::string(entry) + " after " + std::to_string(passes) +
                " call(s) with at most " + std::to_string(values) + " value(s)");
        } else if (roll < 50) {
            const std::string& entry = random_.pick(kFailingEntries);
            long passes = random_.below(4);
            // GetNodeNdx's status is the node it hands out: the only failure it has is none.
            int16_t status = entry == "GetNodeNdx" ? int16_t(0) : random_.pick(kStatuses);
            hostsim_fail_after(entry.c_str(), passes, status);
            log("the host fails " + entry + " after " + std::to_string(passes) + " call(s) with " +
                std::to_string(status));
        } else if (roll < 75) {
            int16_t position = static_cast<int16_t>(1 + random_.below(400));
            hostsim_spoil_next_create(position);
            log("the host spoils the next hchcrea from position " + std::to_string(position));
        } else {
            std::vector<int32_t> nodes;
            // Collected client by client from ordered sets, so the list, and with it the node
            // picked, is the same for the same seed.
            for (const auto& c : clients_) nodes.insert(nodes.end(), c->watch->held().begin(), c->watch->held().end());
            if (nodes.empty()) return Step::Fault;
            if (roll < 90) {
                int32_t node = random_.pick(nodes);
                hostsim_cut_link(node);
                log("the link of node " + std::to_string(node) + " is cut");
            } else {
                for (int32_t node : nodes) hostsim_restore_link(node);
                log("every link is restored");
            }
        }
        return Step::Fault;
    }

    Step stepClock() {
        // Between 500 and 5499 ms. Values that move in this step are excused by check.
        int32_t ms = 500 + random_.below(5000);
        hostsim_step_clock(ms);
        log("the clock runs " + std::to_string(ms) + " ms");
        return Step::Clock;
    }

    // ---- the checks after every step ----

    void check(Step kind) {
        // Written before any check can throw, so the road shows the pages in the state that
        // failed.
        if (options_.showPages) logPages();
        // Asked in Clock steps too, where changes are allowed: the look takes them up, so that the
        // next step is not blamed for them.
        std::set<std::string> changed = truth_->look();
        if (!changed.empty() && kind != Step::Clock)
            unsound(*changed.begin() + " changed, though nothing wrote it");
        for (size_t ci = 0; ci < clients_.size(); ++ci)
            for (const std::string& stray : clients_[ci]->watch->takeStrayCalls()) unsound(who(ci) + ": " + stray);
        checkNodes();
        // Stray calls and node ownership are still checked with answersOnly; the comparisons of
        // counts and handles with the host are not.
        if (options_.answersOnly) return;
        checkCounts();
        // A page may hold hundreds of tags, so a step compares just the page it touched, and each
        // 25th step all held pages. Damage to another page may thus show up to 24 steps late.
        if (touched_.second >= 0) checkHandles(touched_.first, touched_.second);
        if (step_ % 25 == 0)
            for (size_t ci = 0; ci < clients_.size(); ++ci)
                for (const HeldPage& p : clients_[ci]->pages) checkHandles(ci, p.index);
    }

    // Each object's first pages as the object keeps them, into the road.
    void logPages() {
        for (size_t ci = 0; ci < clients_.size(); ++ci) {
            std::string line = "     " + who(ci) + ": PageCnt " +
                               std::to_string(DBInterfaceProbe::pages(*clients_[ci]->db).count());
            for (int16_t k = 0; k < kPageCount; ++k) {
                const Page& page = clients_[ci]->page(k);
                line += " | p" + std::to_string(k) + " node " + std::to_string(page.link.node()) +
                        (page.link.isOpen() ? " open" : "") + " tags " + std::to_string(page.tags.count()) +
                        " created " + std::to_string(page.tags.created());
            }
            // Added without log, so it has no step number and reads as part of the numbered line
            // before it.
            outcome_.road.push_back(line);
        }
    }

    // Every node a page keeps is one its object holds, no two pages keep the same, and every
    // node an object holds is kept by one of its pages.
    void checkNodes() {
        // One map for all clients, so a node shared by pages of two different objects is found as
        // well as one shared within an object.
        std::map<int32_t, std::string> keeper;
        for (size_t ci = 0; ci < clients_.size(); ++ci) {
            const Client& c = *clients_[ci];
            for (int32_t node : c.watch->held()) {
                bool kept = false;
                for (int16_t k = 0; k < kPageCount; ++k) kept = kept || c.page(k).link.node() == node;
                if (!kept) unsound(who(ci) + " holds node " + std::to_string(node) + ", which none of its pages keeps");
            }
        }
        for (size_t ci = 0; ci < clients_.size(); ++ci) {
            const Client& c = *clients_[ci];
            for (int16_t k = 0; k < kPageCount; ++k) {
                int32_t node = c.page(k).link.node();
                if (node <= 0) continue;
                if (c.watch->held().count(node) == 0)
                    unsound(who(ci, k) + " keeps node " + std::to_string(node) + ", which it has ended");
                // emplace leaves an earlier entry in place, so on a clash at names the first
                // keeper and both pages appear in the message.
                auto [at, fresh] = keeper.emplace(node, who(ci, k));
                if (!fresh) unsound(who(ci, k) + " and " + at->second + " both keep node " + std::to_string(node));
            }
        }
    }

    // An open page counts as created exactly the handles its node holds at the host.
    void checkCounts() {
        for (size_t ci = 0; ci < clients_.size(); ++ci) {
            const Client& c = *clients_[ci];
            for (int16_t k = 0; k < kPageCount; ++k) {
                const Page& page = c.page(k);
                if (page.link.node() <= 0 || !page.link.isOpen()) continue;
                int held = hostsim_handle_count(page.link.node());
                // Compared with created and not with count. A page that counts 7 created while its
                // node holds 5 handles is unsound.
                if (held != page.tags.created())
                    unsound(who(ci, k) + " is open and counts " + std::to_string(page.tags.created()) +
                            " created tags, but its node " + std::to_string(page.link.node()) + " holds " +
                            std::to_string(held) + " handles");
            }
        }
    }

    // Each created handle of a page is, at the host, the tag the script registered as it.
    void checkHandles(size_t ci, int16_t index) {
        Client& c = *clients_[ci];
        HeldPage* p = heldPage(c, index);
        // No entry means that the script gave the page back during this step, so there are no
        // names to compare.
        if (!p || index < 0) return;
        const Page& page = c.page(index);
        if (page.link.node() <= 0 || c.watch->held().count(page.link.node()) == 0) return;
        // With 12 names registered and 8 created, handles 1 to 8 are compared. The names bound the
        // loop as well, since they are indexed by handle below.
        const int16_t last = std::min<int16_t>(page.tags.created(), static_cast<int16_t>(p->names.size()));
        for (int16_t h = 1; h <= last; ++h) {
            char name[64] = {};
            int known = hostsim_handle_tag(page.link.node(), h, name, sizeof name);
            if (known == 0) {
                // Not a fault of the object, as armFault has the host spoil creates. The mark lets
                // checkRead accept an empty text for this handle later.
                p->spoiled.insert(h);
            } else if (known < 0) {
                unsound(who(ci, index) + " counts handle " + std::to_string(h) + " as created, but node " +
                        std::to_string(page.link.node()) + " has no such handle");
            } else if (p->names[static_cast<size_t>(h - 1)] != name) {
                unsound(who(ci, index) + " registered " + p->names[static_cast<size_t>(h - 1)] + " as handle " + std::to_string(h) +
                        ", but node " + std::to_string(page.link.node()) + "'s handle " + std::to_string(h) +
                        " is " + name);
            }
        }
    }

    RoadOptions options_;
    // Belongs to the caller, so the lines logged so far survive when a step throws and the Road is
    // destroyed.
    RoadOutcome& outcome_;
    Random random_;
    std::string connect_;
    bool longTexts_;
    std::unique_ptr<PlantTruth> truth_;
    // Held by pointer, so a reference to one client stays good while others are added.
    std::vector<std::unique_ptr<Client>> clients_;
    // The client and page of the current step, which check compares handle by handle.
    std::pair<size_t, int16_t> touched_{0, -1};
    // Stays 0 while run creates the first clients, so their log lines carry number 0.
    int step_ = 0;
};

}  // namespace

RoadOutcome runRoad(const RoadOptions& options) {
    RoadOutcome outcome;
    // Reset before and after the road, so that faults armed for one road do not reach the next.
    hostsim_reset();
    hostsim_freeze_clock(1);
    hostsim_instant_sleep(1);
    try {
        // Scoped to the try block: after a throw, the clients left are destroyed before the
        // handler runs and so before the last reset, while the host still knows their nodes.
        Road road(options, outcome);
        road.run();
    } catch (const Unsound& found) {
        outcome.sound = false;
        outcome.fault = found.what;
    } catch (const AutomationError& error) {
        // No step expects a member to raise an error, so one that does makes the road unsound like
        // a failed check.
        outcome.sound = false;
        outcome.fault = "a member raised an automation error: " + shown(error.description());
    }
    hostsim_reset();
    return outcome;
}

}  // namespace vantry::roads
