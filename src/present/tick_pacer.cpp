/*
 * Turns a tick rate into whole-number deadlines on the performance counter: reset makes the first
 * one due at once, and ticksDue counts those reached and moves on.
 */
#include "present/tick_pacer.h"

#include <algorithm>

namespace quillmoor {

void TickPacer::reset(int64_t rate, int64_t now, int64_t frequency) {
    rate_ = std::max<int64_t>(rate, 1);
    frequency_ = std::max<int64_t>(frequency, 1);
    remainder_ = frequency_ % rate_;
    period_ = std::max<int64_t>(frequency_ / rate_, 1);
    accumulator_ = 0;
    nextDeadline_ = now;
}

int32_t TickPacer::ticksDue(int64_t now, int64_t slack, int32_t cap) {
    const int64_t horizon = now + slack;
    if (horizon < nextDeadline_) return 0;
    int32_t count = 0;
    do {
        ++count;
        nextDeadline_ += period_;
        accumulator_ += remainder_;
        // With frequency 10 and rate 4, period and remainder are both 2, so the deadlines advance
        // by 2, 3, 2, 3.
        if (accumulator_ >= rate_) {
            accumulator_ -= rate_;
            ++nextDeadline_;
        }
    } while (count < cap && nextDeadline_ <= horizon);
    // Behind by more than a frame's worth: drop the backlog rather than catch up later.
    if (count >= cap && now >= nextDeadline_) nextDeadline_ = now + period_;
    return count;
}

}  // namespace quillmoor
