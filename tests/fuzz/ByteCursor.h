// Reads a fuzz input front to back; past its end every read gives zeros, so
// a target never reads beyond the bytes it was given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    size_t Remaining() const { return size_ - pos_; }

    uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
    uint16_t U16() {
        const uint16_t low = Byte();
        return uint16_t(low | Byte() << 8);
    }
    // Up to n bytes; how many there were.
    size_t Take(size_t n, const uint8_t** bytes) {
        n = std::min(n, Remaining());
        *bytes = data_ + pos_;
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
