#pragma once
// The additive-feedback generator of 4.3BSD-Reno random(3) (its default
// 31-word table), which the historical swarm programs drew from.
#include <cstdint>

namespace quillmoor {

class BsdRandom {
public:
    BsdRandom() { seed(1); }
    void seed(uint32_t x);
    // A value below 2^31.
    uint32_t next() {
        state_[front_] += state_[rear_];
        const uint32_t result = state_[front_] >> 1;
        if (++front_ > 30) {
            front_ = 0;
            ++rear_;
        } else if (++rear_ > 30) {
            rear_ = 0;
        }
        return result;
    }

    bool operator==(const BsdRandom&) const = default;

private:
    uint32_t state_[31] = {};
    int32_t front_ = 3;
    int32_t rear_ = 0;
};

// A value in -(n / 2) ... n - 1 - n / 2, for n >= 1.
inline int32_t centered(BsdRandom& g, int32_t n) { return int32_t(g.next() % uint32_t(n)) - n / 2; }

}  // namespace quillmoor
