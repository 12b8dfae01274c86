// The road of a typical operator page, as a person would watch it: connect, register a dozen
// tags, read them into a table, change a set point, step a loop's mode, ask for an entry
// prompt and a detail, watch live changes for a few seconds, and give the page back.
// Uses whatever host library the loader finds; with the simulated host the plant moves
// in real time (libhostlink.so on the library search path, hostlink.dll beside the program).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/DBInterface.h"

namespace {

using vantry::ascii;
using vantry::BStr;
using vantry::DBInterface;
using vantry::toUtf8;

// The use codes given to AddTagName. showTable labels a tag "real" only when its use is kRealUse,
// so any further code added here would be shown as text.
constexpr int16_t kAsciiUse = 1;
constexpr int16_t kRealUse = 2;
// The limit is tested only between waits, so the watch can overrun it by as long as one
// GetNextUpdate takes.
constexpr int kWatchSeconds = 8;

// One row of the page's table. The name is a borrowed pointer and must outlive the Tag, which the
// string literals in main do; handle and stored stay 0 and empty until registerTags fills them.
struct Tag {
    Tag(const char* asked, int16_t kind) : name(asked), use(kind) {}
    const char* name;    // as the page asks for it
    int16_t use;
    int16_t handle = 0;
    std::string stored;  // as the host spells it
};

std::string text(const BStr& value) { return toUtf8(value); }

std::string storedName(DBInterface& db, int16_t handle, int16_t page) {
    std::string name = text(db.RetTagName(handle, page));
    // For "FIC101.PV" the last character that is not a blank is at 8, so the cut starts at 9. A
    // name of blanks alone gives npos, and npos + 1 wraps to 0, which empties the string instead
    // of failing.
    name.erase(name.find_last_not_of(' ') + 1);  // the name comes back padded to 80
    return name;
}

void heading(const char* title) { std::printf("\n== %s\n", title); }

// Both messages are printed whether or not a page was given, so a refusal is explained before main
// sees the negative number and stops.
int16_t openPage(DBInterface& db, const std::string& connect) {
    heading("Connect");
    db.DBConnect(ascii(connect));
    std::printf("DBConnect(\"%s\")\n", connect.c_str());
    int16_t page = db.NewPage();
    std::printf("NewPage        -> %d\n", page);
    std::printf("GetLastErrMsg  -> %s\n", text(db.GetLastErrMsg()).c_str());
    std::printf("LastComMsg     -> %s\n", text(db.LastComMsg()).c_str());
    return page;
}

// Registers in vector order, which must stay so: main's fixed handles and the handle - 1 lookup in
// watchUpdates both take the first tag to have handle 1.
void registerTags(DBInterface& db, std::vector<Tag>& tags, int16_t page) {
    heading("Register tags");
    for (Tag& tag : tags) {
        tag.handle = db.AddTagName(ascii(tag.name), 0, tag.use, page);
        // Asked for only after registering, since it needs the handle. The list asks for
        // "tic102.pv" in lower case, while the later tables print the spelling read back here.
        tag.stored = storedName(db, tag.handle, page);
        std::printf("AddTagName(%-12s use %d) -> handle %d\n", tag.name, tag.use, tag.handle);
    }
    // A name the host does not know: -2 means the host answered with a message instead.
    int16_t unknown = db.AddTagName(ascii("FIC999.PV"), 0, kRealUse, page);
    std::printf("AddTagName(%-12s use %d) -> %d  (the host does not know this name)\n",
                "FIC999.PV", kRealUse, unknown);
    std::printf("LastComMsg     -> %s\n", text(db.LastComMsg()).c_str());
    // HandleCnt is handed a copy, so page keeps its value whatever the call does with its
    // argument.
    int16_t pageRef = page;
    std::printf("HandleCnt      -> %d tags on page %d\n", db.HandleCnt(pageRef), page);
}

void showTable(DBInterface& db, const std::vector<Tag>& tags, int16_t page) {
    heading("Read every tag (the first GetTag creates the handles and fills the cache)");
    std::printf("%-6s  %-12s  %-4s  %s\n", "handle", "tag", "use", "value");
    for (const Tag& tag : tags) {
        std::printf("%6d  %-12s  %-4s  %s\n", tag.handle, tag.stored.c_str(),
                    tag.use == kRealUse ? "real" : "text", text(db.GetTag(tag.handle, page)).c_str());
    }
}

// Replies are printed and not tested, so a refused write shows up as its message and the session
// goes on.
void changeSetPoint(DBInterface& db, int16_t sp, int16_t op, int16_t page) {
    heading("Write");
    std::printf("PutTag(\"130\", FIC101.SP)  -> %s\n", text(db.PutTag(ascii("130"), sp, page)).c_str());
    std::printf("PutTag(\"999\", FIC101.SP)  -> %s\n", text(db.PutTag(ascii("999"), sp, page)).c_str());
    // stepMode writes the same value to the same tag after changing the mode, so the two replies
    // can be compared.
    std::printf("PutTag(\"40\", FIC101.OP)   -> %s\n", text(db.PutTag(ascii("40"), op, page)).c_str());
    std::printf("GetTag(FIC101.SP)         -> %s  (the cache holds the old value until an update)\n",
                text(db.GetTag(sp, page)).c_str());
}

// Both neighbours are worked out from the one reading in current, so they belong to the same
// starting mode. GetChoice only proposes a text; the mode is written by the PutTag that follows.
void stepMode(DBInterface& db, int16_t mode, int16_t op, int16_t page) {
    heading("Step the mode with GetChoice, then write it");
    BStr current = db.GetTag(mode, page);
    BStr up = db.GetChoice(mode, current, 1, page);
    BStr down = db.GetChoice(mode, current, -1, page);
    std::printf("GetChoice(FIC101.MODE, \"%s\", +1) -> %s\n", text(current).c_str(), text(up).c_str());
    std::printf("GetChoice(FIC101.MODE, \"%s\", -1) -> %s\n", text(current).c_str(), text(down).c_str());
    std::printf("PutTag(\"%s\", FIC101.MODE)      -> %s\n", text(down).c_str(),
                text(db.PutTag(down, mode, page)).c_str());
    std::printf("PutTag(\"40\", FIC101.OP)         -> %s\n", text(db.PutTag(ascii("40"), op, page)).c_str());
}

void showDisplays(DBInterface& db, int16_t sp, int16_t pv, int16_t page) {
    heading("Entry prompt, detail request and a move");
    std::printf("EntryPrompt(FIC101.SP) -> %s  (field width/decimals/prompt)\n",
                text(db.EntryPrompt(sp, page)).c_str());
    std::printf("SetDetail(FIC101.PV)   -> %s\n", text(db.SetDetail(pv, page)).c_str());
    // MoveTags gets its tags by name, in variants, where the other calls here use handles. Both
    // names are on this page, as handles 2 and 11.
    std::printf("MoveTags(FIC101.SP -> FIC105.SP) -> %s\n",
                text(db.MoveTags(vantry::Variant(u"FIC101.SP"), vantry::Variant(u"FIC105.SP"), 0, page)).c_str());
}

// Each pass takes one answer from GetNextUpdate: 0 for a quiet wait, a negative number for a link
// problem, otherwise the handle of a changed tag. Neither of the first two ends the watch; only
// the time does.
void watchUpdates(DBInterface& db, const std::vector<Tag>& tags, int16_t page) {
    heading("Watch live changes for a few seconds (GetNextUpdate, then GetTag)");
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    int changes = 0;
    while (seconds() < kWatchSeconds) {
        int16_t handle = db.GetNextUpdate(page);
        if (handle == 0) {
            std::printf("  %5.1fs  no change within the wait\n", seconds());
        } else if (handle < 0) {
            std::printf("  %5.1fs  GetNextUpdate -> %d (link problem; every handle is queued again)\n",
                        seconds(), handle);
        } else if (handle <= static_cast<int16_t>(tags.size())) {
            // Only handles that have a row in tags are counted, here 1 to 12; a higher one is
            // passed over without a line.
            ++changes;
            // Handles count from 1 and the vector from 0, so handle 3 is tags[2], FIC101.OP.
            // GetNextUpdate names only the tag, so its value is fetched with GetTag.
            std::printf("  %5.1fs  %-12s = %s\n", seconds(), tags[static_cast<size_t>(handle - 1)].stored.c_str(),
                        text(db.GetTag(handle, page)).c_str());
        }
    }
    std::printf("%d changes in %d seconds\n", changes, kWatchSeconds);
}

}  // namespace

// Returns 0 after a whole session, 1 when no page was given and 2 when an AutomationError ended
// it.
int main(int argc, char** argv) {
    std::string connect = argc > 1 ? argv[1] : "plant=demo;loops=12;seed=7";
    std::vector<Tag> tags = {
        {"FIC101.PV", kRealUse},   {"FIC101.SP", kRealUse},   {"FIC101.OP", kRealUse},
        {"FIC101.MODE", kAsciiUse}, {"FIC101.DESC", kAsciiUse}, {"tic102.pv", kRealUse},
        {"TIC102.SP", kRealUse},   {"TIC102.MODE", kAsciiUse}, {"LIC103.PV", kRealUse},
        {"PIC104.PV", kRealUse},   {"FIC105.SP", kRealUse},   {"TIC106.SP", kRealUse},
    };
    // Places in the list above, counted from 1. A tag inserted among the first four rows shifts
    // them, and the writes would then go to other tags than the printed labels say.
    const int16_t pv = 1, sp = 2, op = 3, mode = 4;
    try {
        DBInterface db;
        int16_t page = openPage(db, connect);
        if (page < 0) return 1;
        registerTags(db, tags, page);
        showTable(db, tags, page);
        changeSetPoint(db, sp, op, page);
        stepMode(db, mode, op, page);
        showDisplays(db, sp, pv, page);
        watchUpdates(db, tags, page);
        heading("Give the page back");
        std::printf("PageDone(%d)    -> %d\n", page, db.PageDone(page));
        int16_t pageRef = page;
        std::printf("HandleCnt      -> %d\n", db.HandleCnt(pageRef));
        return 0;
    } catch (const vantry::AutomationError& e) {
        // Reached from any step of the session, not just the first. The object is local to the try
        // block, so it is already destroyed here, and PageDone has not been called if the error
        // came before it.
        std::printf("The host library could not be used: %s\n", e.what());
        std::printf("Put libhostlink.so on the library path (or hostlink.dll beside the "
                    "program) and try again.\n");
        return 2;
    }
}
