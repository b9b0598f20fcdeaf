#include "sched/thread_tuner.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quillmoor {

void ThreadTuner::init(std::vector<int32_t> candidates, int32_t planned, double margin, bool enable) {
    candidates_ = candidates.empty() ? std::vector<int32_t>{1} : std::move(candidates);
    average_.assign(candidates_.size(), 0.0);
    samples_.assign(candidates_.size(), 0);
    margin_ = margin;
    enabled_ = enable && candidates_.size() >= 2;
    current_ = int32_t(nearest(planned));
    ticks_ = 0;
    probeIndex_ = -1;
    probeTicksLeft_ = 0;
    rotation_ = 0;
    lastProbeWasOne_ = false;
    recheck_ = -1;
    probeIsRecheck_ = false;
}

size_t ThreadTuner::nearest(int32_t count) const {
    size_t best = 0;
    for (size_t i = 1; i < candidates_.size(); ++i) {
        if (std::abs(int64_t(candidates_[i]) - count) < std::abs(int64_t(candidates_[best]) - count)) best = i;
    }
    return best;
}

int32_t ThreadTuner::threadsForTick() {
    if (!enabled_) return current();
    ++ticks_;
    if (probeIndex_ >= 0) return candidates_[size_t(probeIndex_)];
    if (recheck_ >= 0 && ticks_ >= recheckAt_) {
        startProbe(std::exchange(recheck_, -1));
        probeIsRecheck_ = true;
        return candidates_[size_t(probeIndex_)];
    }
    if (ticks_ % probeEvery != 0) return current();
    startProbe(nextProbe());
    return candidates_[size_t(probeIndex_)];
}

// The rotation over the candidates other than the current one; with more than
// one thread current, one thread takes every other turn, so the baseline is
// never more than two probes old.
int32_t ThreadTuner::nextProbe() {
    const int64_t n = int64_t(candidates_.size());
    const bool alternate = current_ != 0;
    if (alternate && !lastProbeWasOne_) {
        lastProbeWasOne_ = true;
        return 0;
    }
    lastProbeWasOne_ = false;
    for (int64_t step = 0; step < n; ++step) {
        rotation_ = (rotation_ + 1) % n;
        if (rotation_ != current_ && !(alternate && rotation_ == 0)) return int32_t(rotation_);
    }
    return 0;  // only one thread and the current count exist
}

void ThreadTuner::recordTick(int32_t threadsUsed, double microseconds) {
    if (!enabled_) return;
    if (probeIndex_ < 0 || threadsUsed != candidates_[size_t(probeIndex_)]) {
        const size_t i = nearest(threadsUsed);
        average_[i] = samples_[i] == 0 ? microseconds
                                       : 0.9 * average_[i] + 0.1 * std::min(microseconds, probeAbortFactor * average_[i]);
        ++samples_[i];
        // The current count has fallen behind what another one cost when it
        // was last measured: that one is measured again at once, so that no
        // switch rests on a time from another state of the swarm.
        if (probeIndex_ < 0 && int32_t(i) == current_) {
            const int32_t better = choice();
            if (better != current_) startProbe(better);
        }
        return;
    }
    const bool first = probeTicksLeft_ == probeTicks;
    if (first && samples_[size_t(current_)] > 0 && microseconds > probeAbortFactor * average_[size_t(current_)]) {
        endProbe(microseconds, 1);
        return;
    }
    probeSamples_[size_t(probeTicks - probeTicksLeft_)] = microseconds;
    if (--probeTicksLeft_ > 0) return;
    std::sort(probeSamples_.begin(), probeSamples_.end());
    endProbe(0.5 * (probeSamples_[probeTicks / 2 - 1] + probeSamples_[probeTicks / 2]), probeTicks);
}

void ThreadTuner::endProbe(double average, int32_t samples) {
    average_[size_t(probeIndex_)] = average;
    samples_[size_t(probeIndex_)] = samples;
    probeIndex_ = -1;
    decide();
}

void ThreadTuner::startProbe(int32_t index) {
    probeIndex_ = index;
    probeTicksLeft_ = probeTicks;
    probeIsRecheck_ = false;
}

int32_t ThreadTuner::choice() const {
    double best = 0.0;
    bool any = false;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (samples_[i] > 0 && (!any || average_[i] < best)) {
            best = average_[i];
            any = true;
        }
    }
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (samples_[i] > 0 && average_[i] <= best * margin_) return int32_t(i);
    }
    return current_;
}

// A switch weighs a fresh probe against a running average that may still
// hold the swarm's previous state (drifting bees come and go), so the count
// left behind is measured once more soon after: a wrong switch then lasts a
// few ticks instead of a whole rotation.
void ThreadTuner::decide() {
    const int32_t before = current_;
    current_ = choice();
    if (current_ != before && !probeIsRecheck_) {
        recheck_ = before;
        recheckAt_ = ticks_ + recheckDelay;
    }
    probeIsRecheck_ = false;
}

std::vector<int32_t> threadCandidates(int32_t participantCap) {
    std::vector<int32_t> candidates{1};
    for (int32_t c = 2; c < participantCap; c *= 2) candidates.push_back(c);
    if (participantCap >= 2) candidates.push_back(participantCap);
    return candidates;
}

int64_t beeGrain(int64_t bees, int32_t threads) {
    const int64_t g = (bees / (4 * int64_t(threads)) + 31) / 32 * 32;
    return g <= 224 ? 256 : g;
}

}  // namespace quillmoor
