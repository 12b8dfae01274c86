// Reads typed values off a fuzzer's bytes; once they run out every read gives its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantry::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t byte(uint8_t fallback = 0) { return empty() ? fallback : data_[pos_++]; }
    int16_t int16(int16_t fallback = 0) {
        if (remaining() < 2) return pos_ = size_, fallback;
        int16_t v = static_cast<int16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    // Mostly small values, sometimes any 16-bit value: where the interesting edges are.
    int16_t smallInt16(int16_t fallback = 0) {
        if (empty()) return fallback;
        uint8_t selector = byte();
        if (selector < 200) return static_cast<int16_t>(selector % 16) - 2;
        if (selector < 230) return static_cast<int16_t>(selector - 215) * 100;  // around the 400s
        return int16(fallback);
    }
    std::string bytes(size_t count) {
        size_t n = count < remaining() ? count : remaining();
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    // A split-off reader of the next `count` bytes.
    FuzzInput take(size_t count) {
        size_t n = count < remaining() ? count : remaining();
        FuzzInput part(data_ + pos_, n);
        pos_ += n;
        return part;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace vantry::fuzz
