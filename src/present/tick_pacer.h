#pragma once
// Decides how many ticks are due at a moment of the performance counter:
// exactly `rate` deadlines per second (the remainder of frequency / rate is
// spread by an accumulator), at most a cap per frame, and a dropped backlog
// after a stall instead of a burst of catch-up ticks.
#include <cstdint>

namespace quillmoor {

class TickPacer {
public:
    void reset(int64_t rate, int64_t now, int64_t frequency);
    // Ticks due by now + slack, at most cap; a tick due within the slack runs now.
    int32_t ticksDue(int64_t now, int64_t slack, int32_t cap);

    int64_t period() const { return period_; }
    int64_t nextDeadline() const { return nextDeadline_; }

private:
    int64_t period_ = 1;
    int64_t nextDeadline_ = 0;
    int64_t frequency_ = 1;
    int64_t remainder_ = 0;
    int64_t rate_ = 1;
    int64_t accumulator_ = 0;
};

}  // namespace quillmoor
