#pragma once
// Per-engine, per-phase on-line choice of a thread count: it keeps a running
// average per candidate and every 240 ticks probes another candidate for 6
// ticks, switching when one is measurably better. One thread is the baseline:
// while more are in use, every other probe is of one thread. A count whose
// running average falls behind another count's last measurement has that
// count probed at once, and gives way if the probe confirms it; after any
// switch the count left behind is probed once more. A probe whose first
// sample takes more than twice the current count's average ends there. A tick
// the system delays (a worker not scheduled) must not decide alone: a probe
// counts the median of its ticks, and a running average takes a tick as at
// most twice its value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmoor {

class ThreadTuner {
public:
    static constexpr uint64_t probeEvery = 240;
    static constexpr int32_t probeTicks = 6;
    static constexpr double probeAbortFactor = 2.0;
    static constexpr uint64_t recheckDelay = 2 * probeTicks;  // ticks after a switch until the count left is probed

    ThreadTuner() { init({}, 1, 1.1, false); }

    void init(std::vector<int32_t> candidates, int32_t planned, double margin, bool enable);
    int32_t threadsForTick();
    void recordTick(int32_t threadsUsed, double microseconds);

    int32_t current() const { return candidates_[size_t(current_)]; }
    bool enabled() const { return enabled_; }
    double margin() const { return margin_; }
    const std::vector<int32_t>& candidates() const { return candidates_; }
    int32_t probeIndex() const { return probeIndex_; }

private:
    size_t nearest(int32_t count) const;
    int32_t nextProbe();
    void startProbe(int32_t index);
    void endProbe(double average, int32_t samples);
    // The candidate the averages favour: the fewest threads within the margin of the best.
    int32_t choice() const;
    void decide();

    std::vector<int32_t> candidates_;
    std::vector<double> average_;
    std::vector<int32_t> samples_;
    int32_t current_ = 0;  // index into candidates_
    double margin_ = 1.1;
    bool enabled_ = false;
    uint64_t ticks_ = 0;
    int32_t probeIndex_ = -1;
    int32_t probeTicksLeft_ = 0;
    std::array<double, probeTicks> probeSamples_{};
    int64_t rotation_ = 0;
    bool lastProbeWasOne_ = false;  // while more than one thread is current, probes alternate with one thread
    int32_t recheck_ = -1;          // the count a switch left, to be probed again at recheckAt_
    uint64_t recheckAt_ = 0;
    bool probeIsRecheck_ = false;   // such a probe's outcome schedules no further one
};

// 1, 2, 4, 8, ... below the cap, then the cap itself (when at least 2).
std::vector<int32_t> threadCandidates(int32_t participantCap);

// Simulation chunk size: about four chunks per thread, whole blocks of 32, at least 256.
int64_t beeGrain(int64_t bees, int32_t threads);

}  // namespace quillmoor
