#pragma once
// Chooses the kernels and, per engine, how many threads simulate and draw:
// historical swarms run on one thread, larger ones are timed on a scratch copy
// of the very swarm on this machine.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"
#include "engine/swarm.h"

namespace quillmoor {

class Framebuffer;
class WorkerPool;

struct ThreadPlan {
    int32_t simThreads = 1;
    int32_t rasterThreads = 1;
    bool measured = false;  // enables on-line tuning
    std::wstring reason;
};

struct ForkJoinCost {
    int32_t participants = 0;
    double overheadNs = 0.0;
};

enum class ThreadPhase { Simulation, Raster };

class Scheduler {
public:
    // The profile's thread cap is applied by the caller when it sizes the pool.
    Scheduler(int32_t profile, int32_t manualWorkers, int32_t cap, WorkerPool* pool);

    void calibrate(int32_t beeKernelSetting, int32_t expandKernelSetting);
    std::wstring description() const;
    ThreadPlan planThreads(const SwarmConfig& world, int32_t framebufferWidth, int32_t framebufferHeight) const;
    int32_t manualThreads(ThreadPhase phase, int64_t items) const;

    int32_t profile() const { return profile_; }
    // The UI thread reports the power source; true when that changes the
    // profile plans are made with (plannedProfile). Render threads then see
    // a new planGeneration and plan their engines again.
    bool setPowerStatus(const platform::PowerStatus& power);
    int32_t planningProfile() const;
    uint32_t planGeneration() const;
    int32_t participantCap() const { return participantCap_; }
    WorkerPool* pool() const { return pool_; }
    // A smaller thread count wins when within this factor of the best time.
    double tolerance() const;
    double nsPerBee() const { return nsPerBee_; }
    double nsPerSegment() const { return nsPerSegment_; }
    const std::vector<ForkJoinCost>& forkJoin() const { return forkJoin_; }
    int32_t beeKernelId() const { return beeKernelId_; }
    int32_t expandKernelId() const { return expandKernelId_; }

private:
    // One measurement each; the raster one continues the bee one's swarm
    // and leaves its segments in `drawn`, one of the frames the expansion is timed on.
    void measureBeeKernels(Swarm& swarm, int32_t beeKernelSetting);
    void measureRaster(Swarm& swarm, Framebuffer& drawn);
    void measureExpansion(int32_t expandKernelSetting, const Framebuffer& drawn);
    void measureForkJoin();

    int32_t profile_;
    int32_t manualWorkers_;
    int32_t participantCap_;
    WorkerPool* pool_;
    double nsPerBee_ = 1.0;
    double nsPerSegment_ = 20.0;
    std::vector<ForkJoinCost> forkJoin_;
    int32_t beeKernelId_ = 1;
    int32_t expandKernelId_ = 2;

    // The planning profile in the low byte, the number of its changes above:
    // one word, so that a reader never pairs a generation with another
    // change's profile. Copied as its value.
    struct PlanWord {
        std::atomic<uint32_t> word;
        explicit PlanWord(int32_t profile) : word(uint32_t(profile) & 0xFF) {}
        PlanWord(const PlanWord& other) : word(other.word.load(std::memory_order_acquire)) {}
        PlanWord& operator=(const PlanWord& other) {
            word.store(other.word.load(std::memory_order_acquire), std::memory_order_release);
            return *this;
        }
    };
    PlanWord plan_;
};

// The first (smallest) candidate whose time is within tolerance x the best time.
int32_t fewestThreadsWithin(const std::vector<int32_t>& candidates, const std::vector<double>& times,
                            double tolerance);

}  // namespace quillmoor
