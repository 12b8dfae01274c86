/*
 * Simulates a set of control loops and serves their tags as text, numbers and choices. The
 * constructor builds the loops from a seeded random generator; after that advanceTo moves them
 * scan by scan and write changes one on request. Both end in publish, which compares each tag's
 * fresh text with the text last shown and gives a new version to those that differ. Reads and
 * writes take the loop's own lock, but advanceTo and scan take none, so their caller must hold
 * lock() exclusively.
 */
#include "Plant.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "Text.h"

namespace hostsim {

namespace {

// Loops point into this table for their whole life. The constructor picks an entry with i % 4, so
// adding a kind means changing that number too.
const LoopKind kKinds[] = {
    {"FIC", "Flow", "M3/H", 0.0, 250.0, 1},
    {"TIC", "Temperature", "DEGC", 0.0, 400.0, 1},
    {"LIC", "Level", "%", 0.0, 100.0, 1},
    {"PIC", "Pressure", "BAR", 0.0, 25.0, 2},
};

const char* const kAreas[] = {
    "reactor R-1 feed",  "reactor R-1 jacket", "column C-2 bottom", "column C-2 top",
    "drum D-3",          "exchanger E-4 out",  "tank T-5",          "compressor K-6 in",
    "boiler B-7 steam",  "cooling water return",
};

// Indexed by Field, and kModeNames by Mode, so the order of both must follow the enums in the
// header.
const char* const kFieldNames[] = {"PV", "SP", "OP", "MODE", "DESC"};
const char* const kModeNames[] = {"MAN", "AUTO", "CAS"};
constexpr int kModeCount = 3;

// Each scan closes seconds / lag of the remaining gap: with a scan of one second the PV covers
// 1/15 of its distance and the output 1/5.
constexpr double kProcessLagSeconds = 15.0;
constexpr double kControllerLagSeconds = 5.0;
constexpr double kControllerGain = 2.0;
constexpr double kNoiseOfSpan = 0.002;
constexpr double kCascadeSwingOfSpan = 0.08;
constexpr double kCascadePeriodSeconds = 120.0;
constexpr int64_t kMostScansAtOnce = 600;  // a long pause is not replayed scan by scan

double span(const LoopKind& kind) { return kind.high - kind.low; }

std::optional<Mode> modeNamed(std::string_view name) {
    for (int m = 0; m < kModeCount; ++m)
        if (equalsNoCase(name, kModeNames[m])) return static_cast<Mode>(m);
    return std::nullopt;
}

}  // namespace

Plant::Plant(const ConnectOptions& options, uint32_t serial, int64_t nowMs)
    : options_(options), serial_(serial),
      loopLocks_(std::make_unique<LoopLock[]>(static_cast<size_t>(std::max(options.loops, 1)))),
      lastScanMs_(nowMs), random_(options.seed) {
    loops_.reserve(static_cast<size_t>(options.loops));
    for (int i = 0; i < options.loops; ++i) {
        const LoopKind& kind = kKinds[i % 4];
        Loop loop;
        // The number alone keeps names unique: loops 0 to 4 become FIC101, TIC102, LIC103, PIC104
        // and FIC105.
        loop.name = kind.prefix + std::to_string(101 + i);
        loop.kind = &kind;
        loop.description = std::string(kind.what) + ", " + kAreas[i % 10];
        if (options.descLength > 0) {
            // Long texts for pages whose text values outgrow a reader's buffers: the
            // description and the loop's name, repeated to the length asked.
            const std::string piece = loop.description + " (" + loop.name + ") ";
            // The text grows past the length by whole pieces and is then cut to it exactly. A
            // piece is never empty, so the loop ends.
            std::string text;
            while (text.size() < static_cast<size_t>(options.descLength)) text += piece;
            loop.description = text.substr(0, static_cast<size_t>(options.descLength));
        }
        // noise() + 1 lies in [0, 2), which puts the set point between 30 and 70 percent of the
        // span: 120 to 280 for a TIC. The draws here and below come in a fixed order, so
        // reordering them changes the plant that a given seed produces.
        loop.sp = kind.low + span(kind) * (0.3 + 0.2 * (noise() + 1));
        loop.sp = roundTo(loop.sp, kind.decimals);
        loop.pv = loop.sp + span(kind) * 0.01 * noise();
        // The output that would hold this PV steady, the inverse of `settled` in scan: a FIC at
        // 100 M3/H starts at 40 percent.
        loop.op = 100 * (loop.pv - kind.low) / span(kind);
        loop.mode = i % 6 == 4 ? Mode::MAN : i % 6 == 5 ? Mode::CAS : Mode::AUTO;
        loop.cascadeCentre = loop.sp;
        // Radians in [0, 6), a little short of a full turn, so that cascade loops do not swing in
        // step.
        loop.cascadePhase = 3.0 * (noise() + 1);
        loopByName_.emplace(loop.name, i);
        loops_.push_back(std::move(loop));
    }
    // Seeding shown_ with the starting texts keeps the versions at 0 until a text really changes.
    // loops_ must be complete by now, as tagCount() derives from it.
    shown_.resize(static_cast<size_t>(tagCount()));
    versions_.assign(static_cast<size_t>(tagCount()), 0);
    for (int32_t tag = 0; tag < tagCount(); ++tag) shown_[static_cast<size_t>(tag)] = textOf(tag);
}

// Takes no lock, because names and the map stay fixed after construction. The comparison is exact,
// and a tag number is loop * 5 + field: TIC102.OP is loop 1, field 2, so tag 7.
std::optional<int32_t> Plant::find(std::string_view name) const {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto loop = loopByName_.find(std::string(name.substr(0, dot)));
    if (loop == loopByName_.end()) return std::nullopt;
    std::string_view field = name.substr(dot + 1);
    for (int f = 0; f < kTagsPerLoop; ++f)
        if (field == kFieldNames[f]) return loop->second * kTagsPerLoop + f;
    return std::nullopt;
}

std::string Plant::tagName(int32_t tag) const {
    return loops_[loopOf(tag)].name + "." + kFieldNames[static_cast<int>(fieldOf(tag))];
}

// Takes no lock itself: the caller holds the loop's lock, or the whole plant. That lets
// writeLocked and publish use it under the exclusive lock, which must not be taken again.
std::string Plant::fieldText(const Loop& loop, Field field) const {
    switch (field) {
        case Field::PV: return formatFixed(loop.pv, loop.kind->decimals);
        case Field::SP: return formatFixed(loop.sp, loop.kind->decimals);
        case Field::OP: return formatFixed(loop.op, 1);
        case Field::MODE: return kModeNames[static_cast<int>(loop.mode)];
        case Field::DESC: return loop.description;
    }
    return std::string();
}

std::string Plant::text(int32_t tag) const {
    std::shared_lock<SharedLock> reading(loopLock(tag));
    return textOf(tag);
}

uint64_t Plant::version(int32_t tag) const {
    std::shared_lock<SharedLock> reading(loopLock(tag));
    return versions_[static_cast<size_t>(tag)];
}

std::optional<double> Plant::number(int32_t tag) const {
    std::shared_lock<SharedLock> reading(loopLock(tag));
    const Loop& loop = loops_[loopOf(tag)];
    switch (fieldOf(tag)) {
        case Field::PV:
        case Field::SP:
        case Field::OP: return parseNumber(textOf(tag));  // what the text shows, to the digit
        // The position in Mode: 0 for MAN, 1 for AUTO, 2 for CAS.
        case Field::MODE: return static_cast<double>(static_cast<int>(loop.mode));
        case Field::DESC: return std::nullopt;
    }
    return std::nullopt;
}

WriteOutcome Plant::write(int32_t tag, std::string_view value) {
    // Held until the new versions are out, so a reader of this loop cannot see a changed value
    // with its old version.
    std::lock_guard<SharedLock> writing(loopLock(tag));
    return writeLocked(tag, value);
}

WriteOutcome Plant::writeLocked(int32_t tag, std::string_view value) {
    Loop& loop = loops_[loopOf(tag)];
    Field field = fieldOf(tag);
    value = trim(value);
    WriteOutcome outcome;
    // Tested before the empty value, so an empty write to a PV is reported as read-only.
    if (field == Field::PV || field == Field::DESC) {
        outcome = {WriteError::ReadOnly, tagName(tag) + " is read-only"};
    } else if (value.empty()) {
        outcome = {WriteError::Empty, "No value given for " + tagName(tag)};
    } else if (field == Field::MODE) {
        auto mode = modeNamed(value);
        if (!mode) {
            outcome = {WriteError::NotAChoice,
                       "'" + clip(value, 20) + "' is not a mode of " + loop.name + " (MAN, AUTO, CAS)"};
        } else {
            loop.mode = *mode;
            // The swing is centred on the set point in force at the switch, not on the one from
            // construction.
            if (loop.mode == Mode::CAS) loop.cascadeCentre = loop.sp;
            outcome.text = tagName(tag) + " set to " + kModeNames[static_cast<int>(loop.mode)];
        }
    } else {
        outcome = writeNumber(loop, field, value);
    }
    // Covers the one loop whose lock is held; a refused write has changed nothing to publish.
    if (outcome.error == WriteError::None) publish(static_cast<int>(loopOf(tag)));
    return outcome;
}

WriteOutcome Plant::writeNumber(Loop& loop, Field field, std::string_view value) {
    const LoopKind& kind = *loop.kind;
    std::string name = loop.name + "." + kFieldNames[static_cast<int>(field)];
    auto number = parseNumber(value);
    if (!number) return {WriteError::NotNumeric, "'" + clip(value, 20) + "' is not a number for " + name};
    bool setPoint = field == Field::SP;
    double low = setPoint ? kind.low : 0.0, high = setPoint ? kind.high : 100.0;
    int decimals = setPoint ? kind.decimals : 1;
    const char* units = setPoint ? kind.units : "%";
    // The limits apply to the number before rounding: 250.04 is refused for a FIC set point
    // although it would round to 250.0. Range comes before mode, so a value that fails both is
    // reported as out of range.
    if (*number < low || *number > high)
        return {WriteError::OutOfRange, name + " takes " + formatFixed(low, decimals) + " to " +
                                            formatFixed(high, decimals) + " " + units + ", not " +
                                            clip(value, 20)};
    // In CAS the next scan would overwrite a written set point, and outside MAN it would move a
    // written output, hence both refusals.
    if (setPoint && loop.mode == Mode::CAS)
        return {WriteError::WrongMode, loop.name + " is in CAS: its set point comes from the cascade"};
    if (!setPoint && loop.mode != Mode::MAN)
        return {WriteError::WrongMode, loop.name + " is in " + kModeNames[static_cast<int>(loop.mode)] +
                                           ": put it in MAN to set the output"};
    // Storing the rounded value keeps the loop equal to what its text shows: 12.34 becomes 12.3
    // for a FIC.
    double rounded = roundTo(*number, decimals);
    (setPoint ? loop.sp : loop.op) = rounded;
    return {WriteError::None, name + " set to " + formatFixed(rounded, decimals) + " " + units};
}

ChoiceOutcome Plant::choice(int32_t tag, std::string_view current, int direction) const {
    std::shared_lock<SharedLock> reading(loopLock(tag));
    const Loop& loop = loops_[loopOf(tag)];
    if (fieldOf(tag) != Field::MODE) return {false, tagName(tag) + " has no choices"};
    current = trim(current);
    // An empty text starts from the loop's present mode. The loop itself is not changed; the
    // caller has to write the choice.
    std::optional<Mode> from = current.empty() ? std::optional<Mode>(loop.mode) : modeNamed(current);
    if (!from)
        return {false, "'" + clip(current, 20) + "' is not a mode of " + loop.name + " (MAN, AUTO, CAS)"};
    // Stepping back is done as two steps forward, which keeps the sum from going negative: from
    // MAN, (0 + 2) % 3 gives CAS. Direction 0 returns the same mode in its standard spelling.
    int step = direction > 0 ? 1 : direction < 0 ? kModeCount - 1 : 0;
    return {true, kModeNames[(static_cast<int>(*from) + step) % kModeCount]};
}

Prompt Plant::prompt(int32_t tag) const {
    const Loop& loop = loops_[loopOf(tag)];
    const LoopKind& kind = *loop.kind;
    switch (fieldOf(tag)) {
        case Field::SP: {
            // The upper limit sets the field width, being the longest value in range: 250.0 needs
            // five characters.
            std::string high = formatFixed(kind.high, kind.decimals);
            return {"Enter set point of " + loop.name + ", " + formatFixed(kind.low, kind.decimals) +
                        " to " + high + " " + kind.units,
                    static_cast<int16_t>(high.size()), static_cast<int16_t>(kind.decimals)};
        }
        case Field::OP: return {"Enter output of " + loop.name + ", 0.0 to 100.0 %", 5, 1};
        case Field::MODE: return {"Enter mode of " + loop.name + ": MAN, AUTO or CAS", 4, 0};
        case Field::PV:
        case Field::DESC: break;
    }
    return {tagName(tag) + " is read-only", 0, 0};
}

std::string Plant::detail(int32_t tag) const {
    // One hold over the whole line, so PV, SP, OP and MODE belong to the same moment.
    std::shared_lock<SharedLock> reading(loopLock(tag));
    const Loop& loop = loops_[loopOf(tag)];
    return loop.name + " " + loop.description + ": PV " + fieldText(loop, Field::PV) + " SP " +
           fieldText(loop, Field::SP) + " " + loop.kind->units + ", OP " +
           fieldText(loop, Field::OP) + " %, MODE " + fieldText(loop, Field::MODE);
}

std::string Plant::ranges(int32_t tag) const {
    const Loop& loop = loops_[loopOf(tag)];
    const LoopKind& kind = *loop.kind;
    return loop.name + " range " + formatFixed(kind.low, kind.decimals) + " to " +
           formatFixed(kind.high, kind.decimals) + " " + kind.units + ", output 0.0 to 100.0 %, scan " +
           std::to_string(options_.scanMs) + " ms";
}

void Plant::advanceTo(int64_t nowMs) {
    // Whole periods only; the remainder waits for a later call. With 1000 ms scans, last at 5000
    // and now 7500, two scans run and the last one is set to 7000. A clock that has gone back
    // gives no scans.
    int64_t scans = (nowMs - lastScanMs_) / options_.scanMs;
    if (scans <= 0) return;
    if (scans > kMostScansAtOnce) {
        // Jumps over the oldest periods: of 700 due, 100 are skipped and 600 run, and the scan
        // times still end up level with the clock.
        lastScanMs_ += (scans - kMostScansAtOnce) * options_.scanMs;
        scans = kMostScansAtOnce;
    }
    double seconds = options_.scanMs / 1000.0;
    for (int64_t s = 0; s < scans; ++s) {
        lastScanMs_ += options_.scanMs;
        scan(seconds, static_cast<double>(lastScanMs_) / 1000.0);
    }
    // Publishing once after the whole batch raises a tag's version at most once, however many
    // scans ran.
    for (int i = 0; i < static_cast<int>(loops_.size()); ++i) publish(i);
}

void Plant::scan(double seconds, double atSeconds) {
    const double pi = 3.14159265358979323846;
    for (Loop& loop : loops_) {
        const LoopKind& kind = *loop.kind;
        double width = span(kind);
        if (loop.mode == Mode::CAS) {
            // Follows the simulated time rather than a scan count, so skipped scans do not shift
            // the wave. A FIC swings by up to 20 M3/H around its centre.
            double swing = std::sin(2 * pi * atSeconds / kCascadePeriodSeconds + loop.cascadePhase);
            loop.sp = std::clamp(loop.cascadeCentre + kCascadeSwingOfSpan * width * swing, kind.low,
                                 kind.high);
        }
        if (loop.mode != Mode::MAN) {
            // The output that holds the set point, plus a correction for the error: a FIC with SP
            // 125 and PV 120 wants 50 + 4 = 54 percent.
            double wanted = 100 * (loop.sp - kind.low) / width +
                            kControllerGain * 100 * (loop.sp - loop.pv) / width;
            // The cap at 1.0 stops a scan period longer than the lag from overshooting the target.
            loop.op += (wanted - loop.op) * std::min(1.0, seconds / kControllerLagSeconds);
            loop.op = std::clamp(loop.op, 0.0, 100.0);
        }
        // Runs in MAN too: the output then stays put while the PV still drifts towards it.
        double settled = kind.low + width * loop.op / 100;
        loop.pv += (settled - loop.pv) * std::min(1.0, seconds / kProcessLagSeconds);
        loop.pv = std::clamp(loop.pv + kNoiseOfSpan * width * noise(), kind.low, kind.high);
    }
}

void Plant::publish(int loopIndex) {
    for (int f = 0; f < kTagsPerLoop; ++f) {
        int32_t tag = loopIndex * kTagsPerLoop + f;
        std::string now = textOf(tag);
        // Comparing texts means that a move too small to show raises no version. Versions come
        // from one counter for the plant, so a tag's version may jump by more than one.
        if (now != shown_[static_cast<size_t>(tag)]) {
            shown_[static_cast<size_t>(tag)] = std::move(now);
            versions_[static_cast<size_t>(tag)] = ++lastVersion_;
        }
    }
}

// The generator yields 0 to 2^32 - 1: 0 maps to -1 and 2^31 to 0. It has no lock of its own, so it
// must not be called from reads or writes, which run side by side.
double Plant::noise() { return static_cast<double>(random_()) / 2147483648.0 - 1.0; }

}  // namespace hostsim
