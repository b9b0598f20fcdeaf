// Up to three passes over the pool: parts of the bees find their bounds,
// which give the dirty rectangle, unless the simulation found them; every
// participant erases and then draws chunks of bees in its own map of that
// rectangle; and the rows of the rectangle merge the maps into the
// framebuffer.
#include "sched/parallel_draw.h"

#include <algorithm>
#include <atomic>

#include "raster/line.h"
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
// is at least a few microseconds long.
constexpr int64_t kChunksPerThread = 8;
constexpr int64_t kMinBeeChunk = 512;

struct ParallelDrawing {
    Framebuffer* framebuffer;
    const SegmentView* segments;
    const DrawState* state;
    ParallelDrawScratch* scratch;
    DirtyRect rect;
    int32_t mapStride;
    int64_t boundParts;
    int64_t maps;
    bool erases;
    int64_t beeChunk;  // bees per chunk of the erase and the draw pass
    // The next bee of the erase pass, and of the draw pass.
    mutable std::atomic<int64_t> nextBee[2] = {0, 0};

    int32_t rows() const { return rect.y1 - rect.y0; }
    int32_t columns() const { return rect.x1 - rect.x0; }
    uint8_t* map(int64_t index) const {
        return scratch->maps.get() + size_t(index) * size_t(rows()) * size_t(mapStride);
    }
    int64_t partStart(int64_t part) const { return segments->count * part / boundParts; }

    static void bounds(void* self, int64_t firstPart, int64_t endPart) {
        const auto& job = *static_cast<const ParallelDrawing*>(self);
        for (int64_t part = firstPart; part < endPart; ++part)
            job.scratch->partBounds[size_t(part)] =
                segmentBounds(*job.segments, job.partStart(part), job.partStart(part + 1));
    }
    static void paint(void* self, int64_t firstMap, int64_t endMap) {
        const auto& job = *static_cast<const ParallelDrawing*>(self);
        for (int64_t index = firstMap; index < endMap; ++index) job.paintMap(index);
    }
    static void merge(void* self, int64_t firstRow, int64_t endRow) {
        const auto& job = *static_cast<const ParallelDrawing*>(self);
        for (int64_t row = firstRow; row < endRow; ++row) job.mergeRow(int32_t(row));
    }

    LineTarget mapTarget(int64_t index) const {
        return {map(index), mapStride, columns(), 0, rows(), &scratch->offsets};
    }

    // A map's stores overwrite, so it takes the passes in order; within a
    // pass, the chunks of bees go to whichever map is being drawn, and a
    // participant slowed down (by a shared core) holds up nobody.
    void drawChunks(const LineTarget& target, const SegmentRows& r, std::atomic<int64_t>& next, int32_t dx, int32_t dy,
                    Plot mode, uint8_t value) const {
        const int64_t count = segments->count;
        for (int64_t first = next.fetch_add(beeChunk); first < count; first = next.fetch_add(beeChunk))
            drawLines(target, r, first, std::min(count, first + beeChunk), dx, dy, mode, value);
    }
    void drawChunksIntoMap(int64_t index, const SegmentRows& r, std::atomic<int64_t>& next, uint8_t value) const {
        drawChunks(mapTarget(index), r, next, -rect.x0, -rect.y0, state->xorDraw ? Plot::Xor : Plot::Store, value);
    }

    // A map takes the tick's bee erase and then its bee draw in one pass over
    // the pool: its own stores follow the tick's order, and the merge ranks
    // the maps' values by pass, so what other maps hold meanwhile does not
    // matter. A participant erases until no bees are left to erase, then
    // draws.
    void paintMap(int64_t index) const {
        uint8_t* m = map(index);
        for (int32_t y = 0; y < rows(); ++y) std::fill_n(m + size_t(y) * size_t(mapStride), columns(), 0);
        const bool xorMode = state->xorDraw;
        if (erases) drawChunksIntoMap(index, segments->oldBees, nextBee[0], xorMode ? xorValue : uint8_t(beeErased));
        // The first map holds the new wasp of the historical order, drawn
        // between the bee passes: a later bee pass of any map outranks it.
        const SegmentView& s = *segments;
        if (index == 0 && !state->xswarmOrder && !xorMode)
            drawLine(mapTarget(index), s.waspX[0] - rect.x0, s.waspY[0] - rect.y0, s.waspX[1] - rect.x0,
                     s.waspY[1] - rect.y0, false, waspDrawn);
        drawChunksIntoMap(index, s.newBees, nextBee[1], xorMode ? xorValue : uint8_t(beeDrawn));
    }

    // Without maps, straight into the framebuffer by every participant at
    // once: each pass stores one value, which the shared stores keep exact.
    static void eraseShared(void* self, int64_t, int64_t) {
        const auto& job = *static_cast<const ParallelDrawing*>(self);
        job.drawChunks(job.framebufferTarget(), job.segments->oldBees, job.nextBee[0], 0, 0, Plot::Shared,
                       backgroundIndex);
    }
    static void drawShared(void* self, int64_t, int64_t) {
        const auto& job = *static_cast<const ParallelDrawing*>(self);
        job.drawChunks(job.framebufferTarget(), job.segments->newBees, job.nextBee[1], 0, 0, Plot::Shared,
                       job.state->beeIndex);
    }
    LineTarget framebufferTarget() const { return lineTarget(*framebuffer, 0, framebuffer->height()); }

    // The first map's row collects the others' (it is cleared again at the
    // next tick), then decides each pixel.
    void mergeRow(int32_t row) const {
        const size_t offset = size_t(row) * size_t(mapStride);
        uint8_t* acc = map(0) + offset;
        const int32_t n = columns();
        uint8_t* pixels = framebuffer->pixels() + size_t(rect.y0 + row) * size_t(framebuffer->stride()) + rect.x0;
        if (state->xorDraw) {
            for (int64_t index = 1; index < maps; ++index) {
                const uint8_t* m = map(index) + offset;
                for (int32_t x = 0; x < n; ++x) acc[x] ^= m[x];
            }
            for (int32_t x = 0; x < n; ++x) pixels[x] ^= acc[x];
            return;
        }
        for (int64_t index = 1; index < maps; ++index) {
            const uint8_t* m = map(index) + offset;
            for (int32_t x = 0; x < n; ++x) acc[x] = std::max(acc[x], m[x]);
        }
        // By MapValue; an untouched pixel keeps its value.
        const uint8_t result[4] = {0, backgroundIndex, state->waspIndex, state->beeIndex};
        for (int32_t x = 0; x < n; ++x) pixels[x] = acc[x] == untouched ? pixels[x] : result[acc[x]];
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

// The maps' pass and their merge, in the bee draw's place of drawTick's
// order: the wasp's segments go into the framebuffer on the calling thread
// before, and the merge puts over them what the maps say of the same pixels;
// the historical order's new wasp is the first map's.
void drawMapPasses(WorkerPool& pool, int32_t threads, ParallelDrawing& job) {
    struct Passes {
        WorkerPool& pool;
        int32_t threads;
        ParallelDrawing& job;
    } passes{pool, threads, job};
    const auto draw = [](void* p) {
        auto& s = *static_cast<Passes*>(p);
        s.pool.parallelFor(s.job.maps, 1, s.threads, &ParallelDrawing::paint, &s.job);
        // Rows in chunks of several, so that a chunk is worth handing out.
        s.pool.parallelFor(s.job.rows(), std::max<int64_t>(1, s.job.rows() / (4 * int64_t(s.threads))), s.threads,
                           &ParallelDrawing::merge, &s.job);
    };
    drawInTickOrder(job.framebufferTarget(), *job.segments, *job.state, {[](void*) {}, draw, &passes});
}

}  // namespace

DirtyRect drawTickParallel(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                           const DrawState& state, ParallelDrawScratch& scratch, const SegmentBounds* beeBounds) {
    threads = std::max(threads, 1);
    const int64_t chunks = kChunksPerThread * threads;
    const int64_t boundParts = std::min<int64_t>(chunks, std::max<int64_t>(segments.count, 1));
    ParallelDrawing job{&framebuffer, &segments, &state, &scratch, {}, 0, boundParts, 0, erasesBees(segments, state),
               std::max<int64_t>(kMinBeeChunk, segments.count / chunks)};
    SegmentBounds bounds;
    if (beeBounds) {
        bounds = *beeBounds;
    } else {
        if (scratch.partBounds.size() < size_t(boundParts)) scratch.partBounds.resize(size_t(boundParts));
        pool.parallelFor(boundParts, 1, threads, &ParallelDrawing::bounds, &job);
        for (int64_t part = 0; part < boundParts; ++part) bounds.unite(scratch.partBounds[size_t(part)]);
    }
    job.rect = tickDirtyRect(segments, bounds, framebuffer.width(), framebuffer.height());
    if (job.rect.empty()) return job.rect;

    job.mapStride = (job.columns() + kMapStrideStep - 1) / kMapStrideStep * kMapStrideStep;
    const size_t mapSize = size_t(job.rows()) * size_t(job.mapStride);
    job.maps = std::clamp<int64_t>(int64_t(kMapBudget / mapSize), 1, threads);
    // A swarm spread wide (drifting bees) leaves room for fewer maps than
    // participants; it is drawn straight into the framebuffer, where so
    // spread a swarm gives the participants few pixels in common.
    if (!state.xorDraw && job.maps < threads) {
        drawSharedPasses(pool, threads, job);
        return job.rect;
    }
    if (scratch.mapBytes < size_t(job.maps) * mapSize) {
        scratch.maps.reset();
        scratch.mapBytes = 0;
        scratch.maps = std::make_unique_for_overwrite<uint8_t[]>(size_t(job.maps) * mapSize);
        scratch.mapBytes = size_t(job.maps) * mapSize;
    }
    scratch.offsets.build(job.mapStride);

    drawMapPasses(pool, threads, job);
    return job.rect;
}

}  // namespace quillmoor
