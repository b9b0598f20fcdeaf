// One fork over the pool per drawn tick, in phases (phase_runner.h): chunks
// find the bees' bounds (parts of the bees, or the engine's bee step); one
// participant decides the dirty rectangle and the maps and draws the wasp's
// segments into the framebuffer; every participant erases and then draws
// chunks of bees in its own map of that rectangle; and the rows of the
// rectangle merge the maps into the framebuffer.
#include "sched/parallel_draw.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "common/platform.h"
#include "raster/line.h"
#include "sched/phase_runner.h"
#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// What a map records per pixel without XOR: the latest pass of the tick
// that touched it. The passes run in this order, so the largest value over
// the maps is the pass whose value the pixel ends with.
enum MapValue : uint8_t { untouched = 0, beeErased = 1, waspDrawn = 2, beeDrawn = 3 };

// All maps together take at most this much memory; a wider dirty rectangle
// is drawn into fewer maps.
constexpr size_t kMapBudget = size_t(8) << 20;
// Map rows are a multiple of this long, so that the table of short segments
// is rebuilt only when the rectangle's width changes by that much.
constexpr int32_t kMapStrideStep = 512;
// Chunks per thread of the passes over the bees, so that a thread that is
// done early (or one that has a core to itself) takes more; a drawing chunk
// is at least a few microseconds long. Measured on 15 threads: 8 chunks per
// thread took a fifth longer at 100 000 bees than 4, and 256 bees per chunk
// let 10 000 bees make more than two chunks per thread without a loss.
constexpr int64_t kChunksPerThread = 4;
constexpr int64_t kMinBeeChunk = 256;
// A chunk of a million bees' pass on 15 threads would be 16 666 bees, half a
// millisecond, which the last one to finish makes the others wait for:
// chunks of at most 8192 made that tick a tenth faster.
constexpr int64_t kMaxBeeChunk = 8192;
// Chunks of rows per thread in the merge.
constexpr int64_t kRowChunksPerThread = 4;

enum PhaseIndex { boundsPhase, decidePhase, paintPhase, mergePhase, phaseCount };

// What the caller does once the fork is over.
enum class Afterwards { nothing, growScratch, drawShared, drawOnFewer };

struct ParallelDrawing {
    Framebuffer* framebuffer;
    const SegmentView* segments;
    const DrawState* state;
    ParallelDrawScratch* scratch;
    int32_t threads;
    BoundsChunks first;
    const SegmentBounds* knownBounds;  // instead of first's
    int64_t beeChunk;  // bees per chunk of the erase and the draw pass
    int64_t erasePassChunks;
    bool waspInMap;  // the historical order's new wasp, drawn between the bee passes
    int64_t drawPassChunks;
    Phase phases[phaseCount];

    // Decided once the bounds are known.
    SegmentBounds beeBounds;
    DirtyRect rect;
    int32_t mapStride = 0;
    int64_t maps = 0;
    int64_t rowsPerChunk = 1;
    Afterwards afterwards = Afterwards::nothing;
    double firstDone = 0.0;
    // The next bee of the erase pass, and of the draw pass, straight into the framebuffer.
    mutable std::atomic<int64_t> nextBee[2] = {0, 0};

    int32_t rows() const { return rect.y1 - rect.y0; }
    int32_t columns() const { return rect.x1 - rect.x0; }
    uint8_t* map(int64_t index) const {
        return scratch->maps.get() + size_t(index) * size_t(rows()) * size_t(mapStride);
    }
    int64_t partStart(int64_t part) const { return segments->count * part / first.chunks; }
    LineTarget mapTarget(int64_t index) const {
        return {map(index), mapStride, columns(), 0, rows(), &scratch->offsets};
    }
    LineTarget framebufferTarget() const { return lineTarget(*framebuffer, 0, framebuffer->height()); }

    static ParallelDrawing& of(void* self) { return *static_cast<ParallelDrawing*>(self); }

    // The caller's chunks, or parts of the bees that find their bounds.
    static void findBounds(void* self, int64_t chunk, int32_t) {
        auto& job = of(self);
        if (job.first.run)
            job.first.run(job.first.context, chunk);
        else
            job.first.bounds[chunk] = segmentBounds(*job.segments, job.partStart(chunk), job.partStart(chunk + 1));
    }
    static void decide(void* self, int64_t, int32_t) { of(self).decide(); }
    static void paint(void* self, int64_t chunk, int32_t participant) { of(self).paintChunk(chunk, participant); }
    static void merge(void* self, int64_t chunk, int32_t) {
        auto& job = of(self);
        const int64_t end = std::min<int64_t>(job.rows(), (chunk + 1) * job.rowsPerChunk);
        for (int64_t row = chunk * job.rowsPerChunk; row < end; ++row) job.mergeRow(int32_t(row));
    }

    // The dirty rectangle and the maps; then the wasp's segments go into the
    // framebuffer, where the merge puts over them what the maps say of the
    // same pixels. A tick whose maps need memory or a new table of short
    // segments stops here: the caller provides them and draws it again.
    void decide() {
        firstDone = platform::nowMicroseconds();
        if (knownBounds) {
            beeBounds = *knownBounds;
        } else {
            for (int64_t c = 0; c < first.chunks; ++c) beeBounds.unite(first.bounds[c]);
        }
        rect = tickDirtyRect(*segments, beeBounds, framebuffer->width(), framebuffer->height());
        if (rect.empty()) return;
        mapStride = (columns() + kMapStrideStep - 1) / kMapStrideStep * kMapStrideStep;
        const size_t mapSize = size_t(rows()) * size_t(mapStride);
        maps = std::clamp<int64_t>(int64_t(kMapBudget / mapSize), 1, threads);
        // A swarm spread wide (drifting bees) leaves room for fewer maps than
        // participants; it is drawn straight into the framebuffer, where so
        // spread a swarm gives the participants few pixels in common.
        if (maps < threads) {
            afterwards = state->xorDraw ? Afterwards::drawOnFewer : Afterwards::drawShared;
            return;
        }
        if (scratch->mapBytes < size_t(maps) * mapSize || scratch->offsets.stride() != mapStride) {
            afterwards = Afterwards::growScratch;
            return;
        }
        std::fill_n(scratch->mapUsed.begin(), maps, uint8_t(0));
        drawInTickOrder(framebufferTarget(), *segments, *state, {[](void*) {}, [](void*) {}, nullptr});
        phases[paintPhase].chunks = erasePassChunks + int64_t(waspInMap) + drawPassChunks;
        rowsPerChunk = std::max<int64_t>(1, rows() / (kRowChunksPerThread * threads));
        phases[mergePhase].chunks = (rows() + rowsPerChunk - 1) / rowsPerChunk;
    }

    // A participant's chunks come in ascending order, so its map takes the
    // tick's bee erase before its bee draw: its own stores follow the tick's
    // order, and the merge ranks the maps' values by pass, so what other
    // maps hold meanwhile does not matter.
    void paintChunk(int64_t chunk, int32_t participant) const {
        scratch->mapUsed[size_t(participant)] = 1;
        const LineTarget target = mapTarget(participant);
        const bool xorMode = state->xorDraw;
        const Plot mode = xorMode ? Plot::Xor : Plot::Store;
        const SegmentView& s = *segments;
        if (chunk < erasePassChunks) {
            drawBees(target, s.oldBees, chunk, mode, xorMode ? xorValue : uint8_t(beeErased));
            return;
        }
        chunk -= erasePassChunks;
        if (waspInMap) {
            if (chunk == 0) {
                drawLine(target, s.waspX[0] - rect.x0, s.waspY[0] - rect.y0, s.waspX[1] - rect.x0,
                         s.waspY[1] - rect.y0, false, waspDrawn);
                return;
            }
            --chunk;
        }
        drawBees(target, s.newBees, chunk, mode, xorMode ? xorValue : uint8_t(beeDrawn));
    }
    void drawBees(const LineTarget& target, const SegmentRows& r, int64_t chunk, Plot mode, uint8_t value) const {
        const int64_t firstBee = chunk * beeChunk;
        drawLines(target, r, firstBee, std::min(segments->count, firstBee + beeChunk), -rect.x0, -rect.y0, mode, value);
    }

    // The first map with pixels collects the others' row, which it clears as
    // it reads, then decides each pixel and is cleared too: the maps are all
    // zero again for the next tick.
    void mergeRow(int32_t row) const {
        const size_t offset = size_t(row) * size_t(mapStride);
        const int32_t n = columns();
        const bool xorMode = state->xorDraw;
        uint8_t* acc = nullptr;
        for (int64_t index = 0; index < maps; ++index) {
            if (!scratch->mapUsed[size_t(index)]) continue;
            uint8_t* m = map(index) + offset;
            if (!acc) {
                acc = m;
            } else if (xorMode) {
                for (int32_t x = 0; x < n; ++x) acc[x] ^= std::exchange(m[x], uint8_t(0));
            } else {
                for (int32_t x = 0; x < n; ++x) acc[x] = std::max(acc[x], std::exchange(m[x], uint8_t(0)));
            }
        }
        if (!acc) return;
        uint8_t* pixels = framebuffer->pixels() + size_t(rect.y0 + row) * size_t(framebuffer->stride()) + rect.x0;
        if (xorMode) {
            for (int32_t x = 0; x < n; ++x) pixels[x] ^= acc[x];
        } else {
            // By MapValue; an untouched pixel keeps its value. Selects rather
            // than a table, so that the compiler makes vector blends of them.
            const uint8_t wasp = state->waspIndex, bee = state->beeIndex;
            for (int32_t x = 0; x < n; ++x) {
                const uint8_t a = acc[x];
                uint8_t p = a == beeErased ? backgroundIndex : pixels[x];
                p = a == waspDrawn ? wasp : p;
                pixels[x] = a == beeDrawn ? bee : p;
            }
        }
        std::fill_n(acc, n, 0);
    }

    // Without maps, straight into the framebuffer by every participant at
    // once: each pass stores one value, which the shared stores keep exact.
    void drawSharedChunks(const SegmentRows& r, std::atomic<int64_t>& next, uint8_t value) const {
        const int64_t count = segments->count;
        const LineTarget target = framebufferTarget();
        for (int64_t firstBee = next.fetch_add(beeChunk); firstBee < count; firstBee = next.fetch_add(beeChunk))
            drawLines(target, r, firstBee, std::min(count, firstBee + beeChunk), 0, 0, Plot::Shared, value);
    }
    static void eraseShared(void* self, int64_t, int64_t) {
        of(self).drawSharedChunks(of(self).segments->oldBees, of(self).nextBee[0], backgroundIndex);
    }
    static void drawShared(void* self, int64_t, int64_t) {
        of(self).drawSharedChunks(of(self).segments->newBees, of(self).nextBee[1], of(self).state->beeIndex);
    }
};

// The bee passes straight into the framebuffer, Erase and Draw each a fork
// over the pool, in drawTick's order with the wasp's segments drawn on the
// calling thread between them.
void drawSharedPasses(WorkerPool& pool, int32_t threads, ParallelDrawing& job) {
    struct Passes {
        WorkerPool& pool;
        int32_t threads;
        ParallelDrawing& job;
    } passes{pool, threads, job};
    const auto erase = [](void* p) {
        auto& s = *static_cast<Passes*>(p);
        s.pool.parallelFor(s.threads, 1, s.threads, &ParallelDrawing::eraseShared, &s.job);
    };
    const auto draw = [](void* p) {
        auto& s = *static_cast<Passes*>(p);
        s.pool.parallelFor(s.threads, 1, s.threads, &ParallelDrawing::drawShared, &s.job);
    };
    drawInTickOrder(job.framebufferTarget(), *job.segments, *job.state, {erase, draw, &passes});
}

DirtyRect drawInPhases(WorkerPool& pool, int32_t threads, const BoundsChunks& first, const SegmentBounds* knownBounds,
                       Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state,
                       ParallelDrawScratch& scratch, double& firstDone) {
    threads = std::max(threads, 1);
    const int64_t beeChunk =
        std::clamp<int64_t>(segments.count / (kChunksPerThread * threads), kMinBeeChunk, kMaxBeeChunk);
    const int64_t passChunks = (segments.count + beeChunk - 1) / beeChunk;
    ParallelDrawing job{&framebuffer, &segments, &state, &scratch, threads, first, knownBounds, beeChunk,
                        erasesBees(segments, state) ? passChunks : 0, !state.xswarmOrder && !state.xorDraw, passChunks, {}};
    job.phases[boundsPhase] = {&ParallelDrawing::findBounds, knownBounds ? 0 : first.chunks, first.participants};
    job.phases[decidePhase] = {&ParallelDrawing::decide, 1};
    job.phases[paintPhase] = {&ParallelDrawing::paint, 0, threads};
    job.phases[mergePhase] = {&ParallelDrawing::merge, 0, threads};
    if (scratch.mapUsed.size() < size_t(threads)) scratch.mapUsed.resize(size_t(threads));
    runPhases(pool, std::max(threads, knownBounds ? 1 : first.participants), job.phases, &job);
    firstDone = job.firstDone;

    switch (job.afterwards) {
        case Afterwards::nothing:
            break;
        case Afterwards::drawShared:
            drawSharedPasses(pool, threads, job);
            break;
        case Afterwards::drawOnFewer: {
            // XOR-ing threads cannot share the framebuffer: as many as there are maps.
            double unused = 0.0;
            drawInPhases(pool, int32_t(job.maps), {}, &job.beeBounds, framebuffer, segments, state, scratch, unused);
            break;
        }
        case Afterwards::growScratch: {
            const size_t bytes = size_t(job.maps) * size_t(job.rows()) * size_t(job.mapStride);
            if (scratch.mapBytes < bytes) {
                scratch.maps.reset();
                scratch.mapBytes = 0;
                scratch.maps = std::make_unique<uint8_t[]>(bytes);  // zero, as the merge leaves the maps
                scratch.mapBytes = bytes;
            }
            scratch.offsets.build(job.mapStride);
            double unused = 0.0;
            drawInPhases(pool, threads, {}, &job.beeBounds, framebuffer, segments, state, scratch, unused);
            break;
        }
    }
    return job.rect;
}

}  // namespace

DirtyRect drawTickParallel(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                           const DrawState& state, ParallelDrawScratch& scratch, const SegmentBounds* beeBounds) {
    double firstDone = 0.0;
    if (beeBounds) return drawInPhases(pool, threads, {}, beeBounds, framebuffer, segments, state, scratch, firstDone);
    // Parts of the bees find their bounds in the same fork.
    threads = std::max(threads, 1);
    const int64_t parts = std::min<int64_t>(kChunksPerThread * threads, std::max<int64_t>(segments.count, 1));
    if (scratch.partBounds.size() < size_t(parts)) scratch.partBounds.resize(size_t(parts));
    BoundsChunks first{nullptr, nullptr, parts, threads, scratch.partBounds.data()};
    return drawInPhases(pool, threads, first, nullptr, framebuffer, segments, state, scratch, firstDone);
}

DirtyRect drawTickParallelAfter(WorkerPool& pool, int32_t threads, const BoundsChunks& first,
                                Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state,
                                ParallelDrawScratch& scratch, double& firstDone) {
    return drawInPhases(pool, threads, first, nullptr, framebuffer, segments, state, scratch, firstDone);
}

}  // namespace quillmoor
