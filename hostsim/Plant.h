// The simulated plant: control loops whose tags a connection reads, writes and watches.
// Each loop has five tags: PV (measured value, moves by itself), SP (set point), OP
// (controller output, percent), MODE (MAN, AUTO or CAS) and DESC (its description).
// Calls hold lock() shared for their whole call, and exclusively only to run the scans that
// move every loop (see Call). Within the shared hold each loop has a reader-writer lock of its
// own, taken inside the members: a write locks the one loop it changes, so writes to
// different loops, and reads of other loops, go on side by side.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ConnectOptions.h"
#include "SharedLock.h"

namespace hostsim {

enum class Field : int { PV, SP, OP, MODE, DESC };
constexpr int kTagsPerLoop = 5;

enum class Mode : int { MAN, AUTO, CAS };

struct LoopKind {
    const char* prefix;  // FIC, TIC, LIC, PIC
    const char* what;    // Flow, Temperature, ...
    const char* units;
    double low, high;
    int decimals;
};

struct Loop {
    std::string name;
    const LoopKind* kind;
    std::string description;
    double pv, sp, op;
    Mode mode;
    double cascadeCentre;  // the set point the cascade master swings around
    double cascadePhase;
};

enum class WriteError { None, ReadOnly, NotNumeric, OutOfRange, WrongMode, NotAChoice, Empty };

struct WriteOutcome {
    WriteError error = WriteError::None;
    std::string text;  // the reply when accepted, else what was wrong
};

struct ChoiceOutcome {
    bool ok = false;
    std::string text;  // the choice, or what was wrong
};

struct Prompt {
    std::string text;
    int16_t width = 0;     // characters of the entry field (0: nothing to enter)
    int16_t decimals = 0;  // digits after the point
};

class Plant {
public:
    Plant(const ConnectOptions& options, uint32_t serial, int64_t nowMs);

    uint32_t serial() const { return serial_; }
    const ConnectOptions& options() const { return options_; }
    int32_t tagCount() const { return static_cast<int32_t>(loops_.size()) * kTagsPerLoop; }

    // Tag numbers run from 0 to tagCount() - 1. `name` is upper case and trimmed.
    std::optional<int32_t> find(std::string_view name) const;
    std::string tagName(int32_t tag) const;

    std::string text(int32_t tag) const;
    std::optional<double> number(int32_t tag) const;  // none for a text tag (DESC)
    // Goes up whenever the tag's shown value changes.
    uint64_t version(int32_t tag) const;

    WriteOutcome write(int32_t tag, std::string_view value);
    WriteOutcome move(int32_t from, int32_t to) { return write(to, text(from)); }
    ChoiceOutcome choice(int32_t tag, std::string_view current, int direction) const;
    Prompt prompt(int32_t tag) const;
    std::string detail(int32_t tag) const;  // the loop's state, one line
    std::string ranges(int32_t tag) const;  // the loop's ranges and scan period

    // Runs the scans that fall due up to `nowMs` of the simulated clock.
    void advanceTo(int64_t nowMs);
    // Whether advanceTo(nowMs) would scan: a reader that finds none due needs no writer's lock.
    bool scanDue(int64_t nowMs) const { return nowMs - lastScanMs_ >= options_.scanMs; }

    ReadMostlyLock& lock() const { return lock_; }

private:
    struct alignas(64) LoopLock {
        SharedLock lock;
    };
    SharedLock& loopLock(int32_t tag) const { return loopLocks_[loopOf(tag)].lock; }

    static size_t loopOf(int32_t tag) { return static_cast<size_t>(tag / kTagsPerLoop); }
    static Field fieldOf(int32_t tag) { return static_cast<Field>(tag % kTagsPerLoop); }
    std::string fieldText(const Loop& loop, Field field) const;
    std::string textOf(int32_t tag) const { return fieldText(loops_[loopOf(tag)], fieldOf(tag)); }
    WriteOutcome writeLocked(int32_t tag, std::string_view value);
    WriteOutcome writeNumber(Loop& loop, Field field, std::string_view value);
    void scan(double seconds, double atSeconds);
    void publish(int loopIndex);  // new versions for the tags whose shown text changed
    double noise();               // uniform in [-1, 1)

    ConnectOptions options_;
    uint32_t serial_;
    std::vector<Loop> loops_;
    std::unordered_map<std::string, int> loopByName_;
    std::vector<std::string> shown_;  // per tag: the text last published
    std::vector<uint64_t> versions_;
    std::atomic<uint64_t> lastVersion_{0};  // loops publish side by side
    std::unique_ptr<LoopLock[]> loopLocks_;
    int64_t lastScanMs_;
    std::mt19937 random_;
    mutable ReadMostlyLock lock_;
};

}  // namespace hostsim
