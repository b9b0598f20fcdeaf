// One fork over the pool per drawn tick, in phases (phase_runner.h): chunks
// find the bees' bounds (parts of the bees, or the engine's bee step); one
// participant decides the dirty rectangle and its maps and draws the wasp's
// segments into the framebuffer; when the rectangle is cut into bands, parts
// of the bees count where their segments begin, one participant cuts the
// bands, and the parts list their bees by band; the maps are drawn; and the
// rows of the rectangle merge the maps into the framebuffer.
#include "sched/parallel_draw.h"

#include <algorithm>
#include <utility>

#include "common/platform.h"
#include "raster/line.h"
#include "sched/phase_runner.h"

namespace quillmoor {

namespace {

// What a map records per pixel without XOR: the latest pass of the tick
// that touched it. The passes run in this order, so the largest value over
// the maps is the pass whose value the pixel ends with.
enum MapValue : uint8_t { untouched = 0, beeErased = 1, waspDrawn = 2, beeDrawn = 3 };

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
// Rows are counted in slices of this many (as a shift); a band is whole slices.
constexpr int32_t kSliceShift = 2;
// Bands per thread: one map per thread left the slowest band's painter the
// others' wait, two let them share out the rest.
constexpr int32_t kBandsPerThread = 2;
// Chunks of rows per thread in the merge.
constexpr int64_t kRowChunksPerThread = 4;

enum PhaseIndex { boundsPhase, decidePhase, countPhase, bandPhase, listPhase, paintPhase, mergePhase, phaseCount };

using Map = ParallelDrawScratch::Map;

struct ParallelDrawing {
    Framebuffer* framebuffer;
    const SegmentView* segments;
    const DrawState* state;
    ParallelDrawScratch* scratch;
    int32_t threads;
    BoundsChunks first;
    const SegmentBounds* knownBounds;  // instead of first's
    int64_t beeChunk;                  // bees per chunk of the passes into a participant's map
    int64_t erasePassChunks;
    bool waspInMap;                    // the historical order's new wasp, drawn between the bee passes
    int64_t drawPassChunks;
    int64_t parts;                     // of the bees, in the count and list passes
    int32_t slices;                    // of the framebuffer's rows
    int32_t cursorStride;              // between the parts' rows of cursors
    Phase phases[phaseCount];

    // Decided once the bounds are known.
    DirtyRect rect;
    int32_t mapStride = 0;
    int32_t mapCount = 0;
    bool banded = false;        // a map per band, not per participant
    int64_t rowsPerChunk = 1;
    SegmentBounds beeBounds;
    bool drawOnCaller = false;  // no maps fit: the caller draws the tick after the fork
    bool growScratch = false;   // the maps need more memory: the caller provides it and draws the tick again
    double firstDone = 0.0;

    static ParallelDrawing& of(void* self) { return *static_cast<ParallelDrawing*>(self); }

    int32_t rows() const { return rect.y1 - rect.y0; }
    int32_t columns() const { return rect.x1 - rect.x0; }
    int64_t partStart(int64_t part, int64_t partCount) const { return segments->count * part / partCount; }
    int32_t* starts(int64_t part) const { return scratch->sliceCounts.data() + size_t(part) * 2 * size_t(slices); }
    int32_t* spans(int64_t part) const { return starts(part) + slices; }
    Map& map(int64_t index) const { return scratch->mapList[size_t(index)]; }
    LineTarget mapTarget(const Map& m) const {
        return {scratch->maps.get() + m.offset, mapStride, columns(), 0, m.bottom - m.top, &scratch->offsets};
    }

    // The first and last row of bee i's old and new segment together, within the framebuffer.
    std::pair<int32_t, int32_t> beeRows(int64_t i) const {
        const SegmentRows& n = segments->newBees;
        const SegmentRows& o = segments->oldBees;
        const int32_t last = framebuffer->height() - 1;
        const int32_t lo = std::min({n.fromY[i], n.toY[i], o.fromY[i], o.toY[i]});
        const int32_t hi = std::max({n.fromY[i], n.toY[i], o.fromY[i], o.toY[i]});
        return {std::clamp(lo, 0, last), std::clamp(hi, 0, last)};
    }

    // The caller's chunks, or parts of the bees that find their bounds.
    static void findBounds(void* self, int64_t chunk, int32_t) {
        auto& job = of(self);
        if (job.first.run)
            job.first.run(job.first.context, chunk);
        else
            job.first.bounds[chunk] = segmentBounds(*job.segments, job.partStart(chunk, job.first.chunks),
                                                    job.partStart(chunk + 1, job.first.chunks));
    }
    static void decide(void* self, int64_t, int32_t) { of(self).decide(); }
    static void bands(void* self, int64_t, int32_t) { of(self).cutBands(); }

    // The dirty rectangle and, when a map per participant fits, the maps.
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
        if (mapSize * size_t(threads) > scratch->mapBudget) {
            banded = true;
            phases[countPhase].chunks = parts;
            phases[bandPhase].chunks = 1;
            return;
        }
        mapCount = threads;
        for (int32_t m = 0; m < mapCount; ++m) map(m) = {0, rows(), size_t(m) * mapSize, 0, 0, false};
        map(mapCount).offset = size_t(mapCount) * mapSize;
        startDrawing(erasePassChunks + int64_t(waspInMap) + drawPassChunks);
    }

    // The wasp's segments go into the framebuffer, where the merge puts over
    // them what the maps say of the same pixels. A participant must not
    // throw, so a tick whose maps need memory or a new table of short
    // segments stops here instead.
    void startDrawing(int64_t paintChunks) {
        if (scratch->mapBytes < map(mapCount).offset || scratch->offsets.stride() != mapStride) {
            growScratch = true;
            return;
        }
        drawInTickOrder(lineTarget(*framebuffer, 0, framebuffer->height()), *segments, *state,
                        {[](void*) {}, [](void*) {}, nullptr});
        phases[paintPhase].chunks = paintChunks;
        rowsPerChunk = std::max<int64_t>(1, rows() / (kRowChunksPerThread * threads));
        phases[mergePhase].chunks = (rows() + rowsPerChunk - 1) / rowsPerChunk;
    }

    static void count(void* self, int64_t part, int32_t) {
        auto& job = of(self);
        int32_t* starts = job.starts(part);
        int32_t* spans = job.spans(part);
        std::fill_n(starts, 2 * size_t(job.slices), 0);
        for (int64_t i = job.partStart(part, job.parts), end = job.partStart(part + 1, job.parts); i < end; ++i) {
            const auto [lo, hi] = job.beeRows(i);
            const int32_t slice = lo >> kSliceShift;
            ++starts[slice];
            spans[slice] = std::max(spans[slice], hi - lo + 1);
        }
    }

    // The bands, fewer while their maps do not fit, and where each part
    // lists its bees of each band: band after band, and within a band part
    // after part.
    void cutBands() {
        int32_t wanted = kBandsPerThread * threads;
        while (!tryBands(wanted)) {
            if (wanted == 1) {
                drawOnCaller = true;
                return;
            }
            wanted = (wanted + 1) / 2;
        }
        ParallelDrawScratch& s = *scratch;
        int64_t at = 0;
        for (int32_t b = 0; b < mapCount; ++b) {
            map(b).firstBee = at;
            for (int64_t p = 0; p < parts; ++p) {
                s.cursors[size_t(p * cursorStride + b)] = at;
                for (int32_t slice = map(b).firstSlice; slice < map(b + 1).firstSlice; ++slice)
                    at += starts(p)[slice];
            }
        }
        map(mapCount).firstBee = at;
        phases[listPhase].chunks = parts;
        startDrawing(mapCount);
    }

    // At most `wanted` bands of about as many bees, each with a map from its
    // first row down to the last its bees reach; false when the maps would
    // take more than the budget.
    bool tryBands(int32_t wanted) {
        ParallelDrawScratch& s = *scratch;
        const int32_t firstSlice = rect.y0 >> kSliceShift, endSlice = ((rect.y1 - 1) >> kSliceShift) + 1;
        wanted = std::min(wanted, endSlice - firstSlice);
        int64_t total = 0;
        for (int32_t slice = firstSlice; slice < endSlice; ++slice)
            for (int64_t p = 0; p < parts; ++p) total += starts(p)[slice];
        int32_t b = 0;
        int64_t bees = 0;
        int32_t reach = 0;  // the band's last row so far, plus one, from the rectangle's top
        size_t offset = 0;
        map(0).firstSlice = firstSlice;
        for (int32_t slice = firstSlice; slice < endSlice; ++slice) {
            s.sliceBand[size_t(slice)] = b;
            const int32_t top = slice << kSliceShift;
            for (int64_t p = 0; p < parts; ++p) {
                bees += starts(p)[slice];
                // A bee begins at most a slice's height less one below its top.
                const int32_t bottom = top + std::max(1 << kSliceShift, (1 << kSliceShift) - 1 + spans(p)[slice]);
                reach = std::max(reach, bottom - rect.y0);
            }
            const bool last = slice + 1 == endSlice;
            if (!last && !(b + 1 < wanted && bees * wanted >= total * (b + 1))) continue;
            Map& m = map(b);
            m.top = std::max(m.firstSlice << kSliceShift, rect.y0) - rect.y0;
            m.bottom = std::min(reach, rows());
            m.offset = offset;
            m.used = true;
            offset += size_t(m.bottom - m.top) * size_t(mapStride);
            if (offset > s.mapBudget) return false;
            map(++b).firstSlice = slice + 1;
            reach = 0;
        }
        mapCount = b;
        map(b).offset = offset;
        return true;
    }

    static void list(void* self, int64_t part, int32_t) {
        auto& job = of(self);
        ParallelDrawScratch& s = *job.scratch;
        int64_t* cursors = s.cursors.data() + size_t(part * job.cursorStride);
        for (int64_t i = job.partStart(part, job.parts), end = job.partStart(part + 1, job.parts); i < end; ++i) {
            const int32_t b = s.sliceBand[size_t(job.beeRows(i).first >> kSliceShift)];
            s.bandBees[size_t(cursors[b]++)] = int32_t(i);
        }
    }

    static void paint(void* self, int64_t chunk, int32_t participant) {
        auto& job = of(self);
        if (job.banded)
            job.paintBand(chunk);
        else
            job.paintChunk(chunk, participant);
    }

    // A participant's chunks come in ascending order, so its map takes the
    // tick's bee erase before its bee draw: its own stores follow the tick's
    // order, and the merge ranks the maps' values by pass, so what other
    // maps hold meanwhile does not matter.
    void paintChunk(int64_t chunk, int32_t participant) const {
        Map& m = map(participant);
        m.used = true;
        const LineTarget target = mapTarget(m);
        const int32_t dx = -rect.x0, dy = -rect.y0;
        const SegmentView& v = *segments;
        const Plot mode = state->xorDraw ? Plot::Xor : Plot::Store;
        const auto bees = [&](const SegmentRows& r, int64_t c, MapValue value) {
            const int64_t firstBee = c * beeChunk;
            drawLines(target, r, firstBee, std::min(v.count, firstBee + beeChunk), dx, dy, mode, passValue(value));
        };
        if (chunk < erasePassChunks) return bees(v.oldBees, chunk, beeErased);
        chunk -= erasePassChunks;
        if (waspInMap) {
            if (chunk == 0) return drawNewWasp(target, dx, dy);
            --chunk;
        }
        bees(v.newBees, chunk, beeDrawn);
    }

    // The band's bees in the tick's order of passes, into the band's map.
    void paintBand(int64_t b) const {
        const Map& m = map(b);
        const LineTarget target = mapTarget(m);
        const int32_t dx = -rect.x0, dy = -(rect.y0 + m.top);
        const int32_t* bees = scratch->bandBees.data() + m.firstBee;
        const int64_t count = map(b + 1).firstBee - m.firstBee;
        const SegmentView& v = *segments;
        const Plot mode = state->xorDraw ? Plot::Xor : Plot::Store;
        if (erasePassChunks > 0) drawListedLines(target, v.oldBees, bees, count, dx, dy, mode, passValue(beeErased));
        if (waspInMap) drawNewWasp(target, dx, dy);
        drawListedLines(target, v.newBees, bees, count, dx, dy, mode, passValue(beeDrawn));
    }

    uint8_t passValue(MapValue value) const { return state->xorDraw ? xorValue : uint8_t(value); }
    void drawNewWasp(const LineTarget& target, int32_t dx, int32_t dy) const {
        const SegmentView& v = *segments;
        drawLine(target, v.waspX[0] + dx, v.waspY[0] + dy, v.waspX[1] + dx, v.waspY[1] + dy, false, waspDrawn);
    }

    static void merge(void* self, int64_t chunk, int32_t) {
        auto& job = of(self);
        const int64_t end = std::min<int64_t>(job.rows(), (chunk + 1) * job.rowsPerChunk);
        for (int64_t row = chunk * job.rowsPerChunk; row < end; ++row) job.mergeRow(int32_t(row));
    }

    // The first map with pixels that covers the row collects the others'
    // row, which it clears as it reads, then decides each pixel and is
    // cleared too: the maps are all zero again for the next tick.
    void mergeRow(int32_t row) const {
        const int32_t n = columns();
        const bool xorMode = state->xorDraw;
        uint8_t* acc = nullptr;
        for (int32_t index = 0; index < mapCount; ++index) {
            const Map& m = map(index);
            if (!m.used || row < m.top || row >= m.bottom) continue;
            uint8_t* r = scratch->maps.get() + m.offset + size_t(row - m.top) * size_t(mapStride);
            if (!acc) {
                acc = r;
            } else if (xorMode) {
                for (int32_t x = 0; x < n; ++x) acc[x] ^= std::exchange(r[x], uint8_t(0));
            } else {
                for (int32_t x = 0; x < n; ++x) acc[x] = std::max(acc[x], std::exchange(r[x], uint8_t(0)));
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
};

template <typename T>
void growTo(std::vector<T>& v, size_t size) {
    if (v.size() < size) v.resize(size);
}

DirtyRect drawInPhases(WorkerPool& pool, int32_t threads, const BoundsChunks& first, const SegmentBounds* knownBounds,
                       Framebuffer& framebuffer, const SegmentView& segments, const DrawState& state,
                       ParallelDrawScratch& scratch, double& firstDone) {
    threads = std::max(threads, 1);
    const int64_t beeChunk =
        std::clamp<int64_t>(segments.count / (kChunksPerThread * threads), kMinBeeChunk, kMaxBeeChunk);
    const int64_t passChunks = (segments.count + beeChunk - 1) / beeChunk;
    const int64_t parts = std::clamp<int64_t>(segments.count / kMinBeeChunk, 1, kChunksPerThread * threads);
    const int32_t slices = std::max(1, ((framebuffer.height() - 1) >> kSliceShift) + 1);
    // Everything but the maps' memory is sized here, before the fork, from
    // the bee count and the framebuffer's height.
    const int32_t mostBands = kBandsPerThread * threads;
    const int32_t cursorStride = (mostBands + 7) / 8 * 8;  // a part's cursors fill whole cache lines
    growTo(scratch.sliceCounts, size_t(parts) * 2 * size_t(slices));
    growTo(scratch.sliceBand, size_t(slices));
    growTo(scratch.mapList, size_t(mostBands) + 1);
    growTo(scratch.cursors, size_t(parts) * size_t(cursorStride));
    growTo(scratch.bandBees, size_t(segments.count));  // every bee in one band
    ParallelDrawing job{&framebuffer, &segments, &state, &scratch, threads, first, knownBounds, beeChunk,
                        erasesBees(segments, state) ? passChunks : 0, !state.xswarmOrder && !state.xorDraw,
                        passChunks, parts, slices, cursorStride, {}};
    job.phases[boundsPhase] = {&ParallelDrawing::findBounds, knownBounds ? 0 : first.chunks, first.participants};
    job.phases[decidePhase] = {&ParallelDrawing::decide, 1};
    job.phases[countPhase] = {&ParallelDrawing::count, 0, threads};
    job.phases[bandPhase] = {&ParallelDrawing::bands, 0};
    job.phases[listPhase] = {&ParallelDrawing::list, 0, threads};
    job.phases[paintPhase] = {&ParallelDrawing::paint, 0, threads};
    job.phases[mergePhase] = {&ParallelDrawing::merge, 0, threads};
    runPhases(pool, std::max(threads, knownBounds ? 1 : first.participants), job.phases, &job);
    firstDone = job.firstDone;
    if (job.drawOnCaller) drawTick(framebuffer, segments, state, 0, framebuffer.height());
    if (job.growScratch) {
        const size_t bytes = job.map(job.mapCount).offset;
        if (scratch.mapBytes < bytes) {
            scratch.maps.reset();
            scratch.mapBytes = 0;
            scratch.maps = std::make_unique<uint8_t[]>(bytes);  // zero, as the merge leaves the maps
            scratch.mapBytes = bytes;
        }
        if (scratch.offsets.stride() != job.mapStride) scratch.offsets.build(job.mapStride);
        double unused = 0.0;
        drawInPhases(pool, threads, {}, &job.beeBounds, framebuffer, segments, state, scratch, unused);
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
