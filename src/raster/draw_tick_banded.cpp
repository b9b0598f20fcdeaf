// The banded form of drawTick, declared in draw_tick.h.
#include "raster/draw_tick.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "sched/worker_pool.h"

namespace quillmoor {

namespace {

// Grows a scratch vector to at least n elements and never shrinks it.
template <typename T>
T* atLeast(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// The bands of rows [y0, y0 + rows): band i starts at y0 + rows * i / bands.
struct BandCut {
    int32_t y0;
    int64_t rows;
    int64_t bands;

    int32_t start(int64_t band) const { return int32_t(y0 + rows * band / bands); }
};

inline int32_t clampRow(int32_t y, int32_t height) { return y < 0 ? 0 : y >= height ? height - 1 : y; }

// The bands [first, last] touched by a segment whose rows are ya and yb (in
// either order); false when it lies wholly above or below the framebuffer.
// The map grows with the row, so the band of the lower row is the smaller
// band; written this way the compiler uses no branch that the random slopes
// would mispredict.
inline bool bandSpan(int32_t ya, int32_t yb, int32_t height, const uint16_t* rowBand, int32_t& first,
                     int32_t& last) {
    if ((ya & yb) < 0 || std::min(ya, yb) >= height) return false;
    const int32_t a = rowBand[clampRow(ya, height)], b = rowBand[clampRow(yb, height)];
    first = std::min(a, b);
    last = a ^ b ^ first;
    return true;
}

// With bands about as thin as the segments are long, a segment touches one,
// two or three bands about equally often, so the first three are counted
// without a branch (an increment by zero where a band repeats); only longer
// spans take the loop over the middle bands.
inline void countSpan(int32_t* counts, int32_t first, int32_t last) {
    const int32_t second = std::min(first + 1, last);
    ++counts[first];
    counts[second] += int32_t(second != first);
    counts[last] += int32_t(last != second);
    for (int32_t k = first + 2; k < last; ++k) ++counts[k];
}

// The same three bands without a branch: where a band repeats, the copy is
// stored without advancing its cursor and the next store into that band
// overwrites it; the last store into every band advances.
inline void listSpan(int32_t* list, int32_t* cursor, int32_t first, int32_t last, int32_t bee) {
    const int32_t second = std::min(first + 1, last);
    list[cursor[last]] = bee;
    cursor[last] += int32_t(last != second);
    for (int32_t k = first + 2; k < last; ++k) list[cursor[k]++] = bee;
    list[cursor[second]] = bee;
    cursor[second] += int32_t(second != first);
    list[cursor[first]++] = bee;
}

// Counts per band into offsets[1 ..], then turns them into start offsets.
void prefixSum(int32_t* offsets, int64_t bands) {
    int64_t total = 0;
    for (int64_t k = 1; k <= bands; ++k) {
        total += offsets[k];
        if (total > std::numeric_limits<int32_t>::max()) throw std::length_error("band list too long");
        offsets[k] = int32_t(total);
    }
}

// Lists every bee in the bands its old and new segments touch, in ascending
// bee order per band: one counting pass and one filling pass over the y rows.
void fillBins(const SegmentView& segments, int32_t height, int64_t bands, BandBins& bins) {
    const int64_t count = segments.count;
    const int16_t* oldFrom = segments.oldBees.fromY;
    const int16_t* oldTo = segments.oldBees.toY;
    const int16_t* newFrom = segments.newBees.fromY;
    const int16_t* newTo = segments.newBees.toY;
    const uint16_t* rowBand = bins.rowBand.data();

    int32_t* eraseOffsets = atLeast(bins.eraseOffsets, size_t(bands) + 1);
    int32_t* drawOffsets = atLeast(bins.drawOffsets, size_t(bands) + 1);
    std::fill_n(eraseOffsets, bands + 1, 0);
    std::fill_n(drawOffsets, bands + 1, 0);
    int32_t first = 0, last = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (bandSpan(oldFrom[i], oldTo[i], height, rowBand, first, last))
            countSpan(eraseOffsets + 1, first, last);
        if (bandSpan(newFrom[i], newTo[i], height, rowBand, first, last))
            countSpan(drawOffsets + 1, first, last);
    }
    prefixSum(eraseOffsets, bands);
    prefixSum(drawOffsets, bands);

    int32_t* eraseList = atLeast(bins.eraseList, size_t(eraseOffsets[bands]));
    int32_t* drawList = atLeast(bins.drawList, size_t(drawOffsets[bands]));
    int32_t* eraseCursor = atLeast(bins.cursor, size_t(2 * bands));
    int32_t* drawCursor = eraseCursor + bands;
    std::copy_n(eraseOffsets, bands, eraseCursor);
    std::copy_n(drawOffsets, bands, drawCursor);
    for (int64_t i = 0; i < count; ++i) {
        if (bandSpan(oldFrom[i], oldTo[i], height, rowBand, first, last))
            listSpan(eraseList, eraseCursor, first, last, int32_t(i));
        if (bandSpan(newFrom[i], newTo[i], height, rowBand, first, last))
            listSpan(drawList, drawCursor, first, last, int32_t(i));
    }
}

struct BandJob {
    Framebuffer* framebuffer;
    const SegmentView* segments;
    const DrawState* state;
    const BandBins* bins;
    BandCut cut;

    static void run(void* self, int64_t first, int64_t end) {
        const auto& job = *static_cast<const BandJob*>(self);
        const BandBins& bins = *job.bins;
        for (int64_t band = first; band < end; ++band) {
            const int32_t e0 = bins.eraseOffsets[size_t(band)], e1 = bins.eraseOffsets[size_t(band) + 1];
            const int32_t d0 = bins.drawOffsets[size_t(band)], d1 = bins.drawOffsets[size_t(band) + 1];
            const BandLists lists{{bins.eraseList.data() + e0, size_t(e1 - e0)},
                                  {bins.drawList.data() + d0, size_t(d1 - d0)}};
            drawTick(*job.framebuffer, *job.segments, *job.state, job.cut.start(band), job.cut.start(band + 1), &lists);
        }
    }
};

}  // namespace

DirtyRect drawTickBanded(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const SegmentView& segments,
                         const DrawState& state, BandBins& bins) {
    const int32_t height = framebuffer.height();
    const DirtyRect rect = tickDirtyRect(segments, framebuffer.width(), height);
    if (rect.empty()) return rect;

    const int64_t rows = rect.y1 - rect.y0;
    // At most four bands per thread; the row map holds band numbers as uint16.
    const int64_t bandLimit = std::min<int64_t>(4 * int64_t(std::max(threads, 1)), 65536);
    const int64_t bands = std::clamp<int64_t>(rows, 1, bandLimit);
    const BandCut cut{rect.y0, rows, bands};

    uint16_t* rowBand = atLeast(bins.rowBand, size_t(height));
    for (int64_t band = 0; band < bands; ++band)
        std::fill(rowBand + cut.start(band), rowBand + cut.start(band + 1), uint16_t(band));
    fillBins(segments, height, bands, bins);

    BandJob job{&framebuffer, &segments, &state, &bins, cut};
    pool.parallelFor(bands, 1, threads, &BandJob::run, &job);
    return rect;
}

}  // namespace quillmoor
