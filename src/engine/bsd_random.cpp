/*
 * Expands one seed into the 31-word table, then discards the first 310 outputs.
 */
#include "engine/bsd_random.h"

namespace quillmoor {

void BsdRandom::seed(uint32_t x) {
    state_[0] = x;
    for (int i = 1; i < 31; ++i) state_[i] = state_[i - 1] * 1103515245u + 12345u;
    front_ = 3;
    rear_ = 0;
    for (int i = 0; i < 10 * 31; ++i) next();
}

}  // namespace quillmoor
