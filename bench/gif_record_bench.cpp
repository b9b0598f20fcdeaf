// Ten seconds of a swarm recorded as a GIF: the time of the recording alone
// (the ticks themselves are not counted), against the ten seconds that the
// animation lasts, and the file's size. Arguments: bees, width, height. With
// a folder as the first plain argument, each case's GIF is left there as
// gif-BEES.gif for a comparison with other encoders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "record/gif_recording.h"

namespace quillmoor::bench {
namespace {

constexpr int32_t seconds = 10;
std::string outputFolder;

struct MemorySink final : ByteSink {
    std::vector<uint8_t> bytes;
    bool write(const uint8_t* data, size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

void BM_GifRecording(benchmark::State& state) {
    Settings settings;
    settings.Bees = int32_t(state.range(0));
    settings.TickRateHz = 60;
    const int32_t ticks = seconds * settings.TickRateHz;
    size_t size = 0;
    for (auto _ : state) {
        Engine engine;
        engine.configure(settings, int32_t(state.range(1)), int32_t(state.range(2)), 96, false, settings.Seed);
        MemorySink sink;
        sink.bytes.reserve(64 << 20);
        GifRecording recording(sink, settings.TickRateHz);
        using Clock = std::chrono::steady_clock;
        Clock::duration spent{};
        Clock::time_point start = Clock::now();
        recording.begin(engine.framebuffer(), engine.palette());
        spent += Clock::now() - start;
        for (int32_t t = 0; t < ticks;) {
            const int32_t n = recording.ticksToNextFrame();
            const DirtyRect dirty = engine.runTicks(n);
            t += n;
            start = Clock::now();
            recording.afterTicks(engine.framebuffer(), engine.palette(), n, dirty);
            spent += Clock::now() - start;
        }
        start = Clock::now();
        recording.finish(engine.framebuffer(), engine.palette());
        spent += Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        size = sink.bytes.size();
        if (!outputFolder.empty()) {
            std::ofstream(outputFolder + "/gif-" + std::to_string(state.range(0)) + ".gif", std::ios::binary)
                .write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
        }
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_GifRecording)
    ->Args({100, 1152, 900})
    ->Args({100000, 1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(3)
    ->Iterations(1)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace quillmoor::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) quillmoor::bench::outputFolder = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
