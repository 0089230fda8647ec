// The firmware cipher: AES-256 in CBC mode without padding, one chain per key
// that runs on from one call to the next (each Level 2 key, and the board's
// own key over a whole image, keeps its chaining value for a download).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CbcChain {
public:
    enum Direction { Encrypt, Decrypt };
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kIvSize = 16;
    static constexpr size_t kBlock = 16;

    // key: kKeySize bytes, iv: kIvSize bytes.
    CbcChain(Direction direction, const uint8_t* key, const uint8_t* iv);
    ~CbcChain();
    CbcChain(const CbcChain&) = delete;
    CbcChain& operator=(const CbcChain&) = delete;

    // In place; len a multiple of 16 (false, and nothing done, otherwise or
    // when the cipher library fails).
    bool Apply(uint8_t* data, size_t len);

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
    Direction direction_;
};
