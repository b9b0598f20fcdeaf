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

// The halves of the bee range are listed side by side, each with its own
// counts and cursors: two independent chains of cursor updates instead of
// one, since consecutive bees mostly fall into the same band. The second
// half's entries follow the first half's in every band, so each band's list
// stays in ascending bee order.
constexpr int64_t halves = 2;

// Per half and list, bands + 2 slots: the bands, a spare slot for the second
// copy of a segment that touches one band only, and the end of the
// difference counts.
struct Slots {
    int32_t* base;
    int64_t bands;

    int32_t* of(int64_t list, int64_t half) const { return base + (list * halves + half) * (bands + 2); }
};

// All ones when a < b. Sign masks instead of comparisons: which of a
// segment's ends is higher is as random as the slopes, and the compiler
// would otherwise branch on it.
inline int32_t lessMask(int32_t a, int32_t b) { return (a - b) >> 31; }

// The band of each of a segment's rows, clamped into the framebuffer.
inline int32_t rowBandOf(const uint16_t* rowBand, int32_t y, int32_t height) {
    const int32_t low = y & ~(y >> 31), top = height - 1;  // max(y, 0), then its minimum with top
    return rowBand[top + ((low - top) & lessMask(low, top))];
}

// A segment between rows ya and yb whose clamped rows lie in bands ba and
// bb: skipped when wholly above or below the framebuffer (a rare, well
// predicted case). The map grows with the row, so the smaller band is the
// first.
struct Span {
    int32_t first, last;
    bool inside;
};

inline Span spanOf(int32_t ya, int32_t yb, int32_t ba, int32_t bb, int32_t height) {
    const int32_t first = bb + ((ba - bb) & lessMask(ba, bb));
    const int32_t top = yb + ((ya - yb) & lessMask(ya, yb));
    return {first, ba + bb - first, (ya & yb) >= 0 && top < height};
}

// Counting: +1 at the first band and -1 after the last, so that a running
// sum gives every band's count whatever the span's length.
inline void countSpan(int32_t* diff, const Span& s) {
    if (!s.inside) return;
    ++diff[s.first];
    --diff[s.last + 1];
}

// Filling: the copy for the last band goes to the spare slot when the span
// has one band only, so both copies are stored without a branch.
inline void listSpan(int32_t* list, int32_t* cursor, int64_t spare, const Span& s, int32_t bee) {
    if (!s.inside) return;
    list[cursor[s.first]++] = bee;
    const int32_t more = int32_t(s.last != s.first);
    const int64_t second = spare + ((s.last - spare) & -int64_t(more));
    list[cursor[second]] = bee;
    cursor[second] += more;
    for (int32_t k = s.first + 1; k < s.last; ++k) list[cursor[k]++] = bee;
}

// The y rows of the old and new segments; with a trail of 1 the old
// segment starts where the new one ends, and that row is looked up once.
struct SegmentRows {
    const int16_t* oldFrom;
    const int16_t* oldTo;
    const int16_t* newFrom;
    const int16_t* newTo;
};

// Runs visit(half, list, span, bee) for the old (list 0) and new (list 1)
// segment of bee i in the given half.
template <bool SharedRow, typename Visit>
inline void visitBee(const SegmentRows& r, const uint16_t* rowBand, int32_t height, int64_t half, int64_t i,
                     Visit&& visit) {
    const int32_t nf = r.newFrom[i], nt = r.newTo[i], of = SharedRow ? nt : r.oldFrom[i], ot = r.oldTo[i];
    const int32_t bnf = rowBandOf(rowBand, nf, height), bnt = rowBandOf(rowBand, nt, height);
    const int32_t bof = SharedRow ? bnt : rowBandOf(rowBand, of, height), bot = rowBandOf(rowBand, ot, height);
    visit(half, 0, spanOf(of, ot, bof, bot, height), int32_t(i));
    visit(half, 1, spanOf(nf, nt, bnf, bnt, height), int32_t(i));
}

// Both halves in step: bee i of the first half, then bee half + i of the
// second; an odd count leaves one bee at the end of the second half.
template <bool SharedRow, typename Visit>
void visitBees(const SegmentRows& r, const uint16_t* rowBand, int32_t height, int64_t count, Visit&& visit) {
    const int64_t h = count / halves;
    for (int64_t i = 0; i < h; ++i) {
        visitBee<SharedRow>(r, rowBand, height, 0, i, visit);
        visitBee<SharedRow>(r, rowBand, height, 1, h + i, visit);
    }
    for (int64_t i = halves * h; i < count; ++i) visitBee<SharedRow>(r, rowBand, height, 1, i, visit);
}

template <typename Visit>
void visitAllBees(const SegmentRows& r, const uint16_t* rowBand, int32_t height, int64_t count, Visit&& visit) {
    if (r.oldFrom == r.newTo)
        visitBees<true>(r, rowBand, height, count, visit);
    else
        visitBees<false>(r, rowBand, height, count, visit);
}

// Turns the difference counts of both halves into list offsets and each
// half's fill cursors; a spare slot per half lies past the end of the list.
// Returns the list's length.
int64_t startCursors(const Slots& slots, int64_t list, int32_t* offsets) {
    int32_t* first = slots.of(list, 0);
    int32_t* second = slots.of(list, 1);
    const int64_t bands = slots.bands;
    int64_t total = 0, running[halves] = {0, 0};
    for (int64_t k = 0; k < bands; ++k) {
        running[0] += first[k];
        running[1] += second[k];
        offsets[k] = int32_t(total);
        first[k] = int32_t(total);
        second[k] = int32_t(total + running[0]);
        total += running[0] + running[1];
        if (total > std::numeric_limits<int32_t>::max() - halves) throw std::length_error("band list too long");
    }
    offsets[bands] = int32_t(total);
    first[bands] = int32_t(total);
    second[bands] = int32_t(total + 1);
    return total;
}

// Lists every bee in the bands its old and new segments touch, in ascending
// bee order per band: one counting pass and one filling pass over the y rows.
void fillBins(const Swarm& swarm, int32_t height, int64_t bands, BandBins& bins) {
    const int64_t count = swarm.count();
    const int32_t trail = swarm.config().trail;
    const SegmentRows rows{swarm.yRow(trail), swarm.yRow(trail + 1), swarm.yRow(0), swarm.yRow(1)};
    const uint16_t* rowBand = bins.rowBand.data();

    const Slots slots{atLeast(bins.cursor, size_t(2 * halves * (bands + 2))), bands};
    std::fill_n(slots.base, 2 * halves * (bands + 2), 0);
    visitAllBees(rows, rowBand, height, count, [&](int64_t half, int64_t list, const Span& s, int32_t) {
        countSpan(slots.of(list, half), s);
    });

    int32_t* eraseOffsets = atLeast(bins.eraseOffsets, size_t(bands) + 1);
    int32_t* drawOffsets = atLeast(bins.drawOffsets, size_t(bands) + 1);
    int32_t* lists[2] = {atLeast(bins.eraseList, size_t(startCursors(slots, 0, eraseOffsets) + halves)),
                         atLeast(bins.drawList, size_t(startCursors(slots, 1, drawOffsets) + halves))};
    visitAllBees(rows, rowBand, height, count, [&](int64_t half, int64_t list, const Span& s, int32_t bee) {
        listSpan(lists[list], slots.of(list, half), bands, s, bee);
    });
}

struct BandJob {
    Framebuffer* framebuffer;
    const Swarm* swarm;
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
            drawTick(*job.framebuffer, *job.swarm, *job.state, job.cut.start(band), job.cut.start(band + 1), &lists);
        }
    }
};

}  // namespace

DirtyRect drawTickBanded(WorkerPool& pool, int32_t threads, Framebuffer& framebuffer, const Swarm& swarm,
                         const DrawState& state, BandBins& bins) {
    const int32_t height = framebuffer.height();
    const DirtyRect rect = tickDirtyRect(swarm, framebuffer.width(), height);
    if (rect.empty()) return rect;

    const int64_t rows = rect.y1 - rect.y0;
    // At most four bands per thread; the row map holds band numbers as uint16.
    const int64_t bandLimit = std::min<int64_t>(4 * int64_t(std::max(threads, 1)), 65536);
    const int64_t bands = std::clamp<int64_t>(rows, 1, bandLimit);
    const BandCut cut{rect.y0, rows, bands};

    uint16_t* rowBand = atLeast(bins.rowBand, size_t(height));
    for (int64_t band = 0; band < bands; ++band)
        std::fill(rowBand + cut.start(band), rowBand + cut.start(band + 1), uint16_t(band));
    fillBins(swarm, height, bands, bins);

    BandJob job{&framebuffer, &swarm, &state, &bins, cut};
    pool.parallelFor(bands, 1, threads, &BandJob::run, &job);
    return rect;
}

}  // namespace quillmoor
