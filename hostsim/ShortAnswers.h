// Armed short answers: a value call that answers success but delivers fewer values than it
// was asked for, down to none, as the host's C interface allows. Kept apart from the host's
// node state; its own lock is taken last, inside any other, and held for no call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim {

class ShortAnswers {
public:
    static ShortAnswers& instance();

    // The successful call of `entry` after the next `passes` ones delivers at most `values`.
    void arm(std::string entry, long passes, int16_t values);
    // For a call of `entry` about to succeed: the most values it may deliver, once armed.
    std::optional<int16_t> take(std::string_view entry);
    void reset();

private:
    struct Armed {
        long passes;
        int16_t values;
    };
    std::mutex mutex_;
    std::map<std::string, Armed, std::less<>> armed_;
};

}  // namespace hostsim
