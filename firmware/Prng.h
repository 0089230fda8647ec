// The generator's pseudo-random numbers: splitmix64, so that one seed gives
// the same keys and images on every machine and every run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fwgen {

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    void Fill(uint8_t* out, size_t len) {
        for (size_t i = 0; i < len; i += 8) {
            const uint64_t v = Next();
            for (size_t b = 0; b < 8 && i + b < len; ++b)
                out[i + b] = uint8_t(v >> (8 * b));
        }
    }

private:
    uint64_t state_;
};

// An independent stream for one purpose (keys, image n, ...) of a seed.
inline uint64_t SubSeed(uint64_t seed, uint64_t purpose) {
    SplitMix64 mix(seed ^ (purpose * 0xD1B54A32D192ED03ull));
    return mix.Next();
}

} // namespace fwgen
