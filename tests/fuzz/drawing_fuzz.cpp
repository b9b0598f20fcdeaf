// Drawing with arbitrary int16 end points, bands and XOR: drawSegment and
// drawTick write exactly the bytes of a plain model of the zero-width line
// rule and the erase-and-draw order, nothing outside the framebuffer's width
// and the band (row padding included), and the parallel tick writes the bytes
// of the single pass inside the tick's dirty rectangle.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "raster/draw_tick.h"
#include "raster/line.h"
#include "sched/parallel_draw.h"
#include "sched/worker_pool.h"

namespace quillmoor::fuzz {
namespace {

// A copy of the framebuffer's bytes, padding included, drawn by the rule's
// plain form: Bresenham with the zero-line bias 216, every pixel tested.
struct ModelImage {
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;

    explicit ModelImage(const Framebuffer& fb)
        : width(fb.width()), height(fb.height()), stride(fb.stride()), bytes(fb.pixels(), fb.pixels() + fb.size()) {}

    FUZZ_MODEL void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorMode, uint8_t colour, int32_t lo,
                         int32_t hi) {
        lo = std::max(lo, 0);
        hi = std::min(hi, height);
        const int32_t adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
        const int32_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
        const bool xMajor = adx > ady;
        const int32_t octant = (x2 < x1 ? 4 : 0) + (y2 < y1 ? 2 : 0) + (xMajor ? 0 : 1);
        const int32_t bias = (216 >> octant) & 1;
        const int32_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
        int32_t x = x1, y = y1, e = -major - bias;
        for (int32_t k = 0;; ++k) {
            if (x >= 0 && x < width && y >= lo && y < hi) {
                uint8_t& p = bytes[size_t(y) * size_t(stride) + size_t(x)];
                p = xorMode ? uint8_t(p ^ colour) : colour;
            }
            // Both coordinates only move on: past an edge nothing comes back.
            if (k == major || (sx > 0 ? x >= width : x < 0) || (sy > 0 ? y >= hi : y < lo)) return;
            e += 2 * minor;
            if (xMajor) {
                if (e >= 0) y += sy, e -= 2 * major;
                x += sx;
            } else {
                if (e >= 0) x += sx, e -= 2 * major;
                y += sy;
            }
        }
    }

    FUZZ_MODEL void bees(const SegmentRows& rows, int64_t count, bool xorMode, uint8_t colour, int32_t lo, int32_t hi) {
        for (int64_t i = 0; i < count; ++i)
            line(rows.fromX[i], rows.fromY[i], rows.toX[i], rows.toY[i], xorMode, colour, lo, hi);
    }

    // The variant's erase-and-draw order.
    FUZZ_MODEL void tick(const SegmentView& v, const DrawState& state, int32_t lo, int32_t hi) {
        const bool x = state.xorDraw;
        const uint8_t erase = x ? 1 : 0, wasp = x ? 1 : state.waspIndex, bee = x ? 1 : state.beeIndex;
        auto oldWasp = [&] { line(v.waspX[1], v.waspY[1], v.waspX[2], v.waspY[2], x, erase, lo, hi); };
        auto newWasp = [&] { line(v.waspX[0], v.waspY[0], v.waspX[1], v.waspY[1], x, wasp, lo, hi); };
        if (!state.xswarmOrder) {
            oldWasp();
            if (v.trail == 1 || v.tick >= uint64_t(v.trail)) bees(v.oldBees, v.count, x, erase, lo, hi);
            newWasp();
        } else {
            if (v.tick >= 1) oldWasp();
            newWasp();
            if (v.tick >= uint64_t(v.trail)) bees(v.oldBees, v.count, x, erase, lo, hi);
        }
        bees(v.newBees, v.count, x, bee, lo, hi);
    }

    bool matches(const Framebuffer& fb) const { return std::equal(bytes.begin(), bytes.end(), fb.pixels()); }
};

// An end point coordinate: one in four over the whole int16 range, whose
// walks are long, the others near the framebuffer, where the edges are.
struct Coordinates {
    bool wide;
    explicit Coordinates(FuzzInput& in) : wide((in.take<uint8_t>() & 3) == 3) {}
    int16_t take(FuzzInput& in) const { return wide ? in.take<int16_t>() : int16_t(in.take<int8_t>() + 64); }
};

// History rows of arbitrary positions behind a segment view.
struct Segments {
    std::vector<int16_t> rows[6];  // new from, new to = old from with trail 1, old to; x and y each
    SegmentView view;
};

void takeSegments(FuzzInput& in, Segments& s) {
    const Coordinates c(in);
    const int64_t count = in.take<uint8_t>() % 17;
    for (std::vector<int16_t>& row : s.rows) row.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        for (std::vector<int16_t>& row : s.rows) row[size_t(i)] = c.take(in);
    SegmentView& v = s.view;
    for (int k = 0; k < 3; ++k) v.waspX[k] = c.take(in), v.waspY[k] = c.take(in);
    v.count = count;
    v.trail = in.takeInRange(1, 4);
    v.tick = in.take<uint8_t>() % 8;
    v.newBees = {s.rows[0].data(), s.rows[1].data(), s.rows[2].data(), s.rows[3].data()};
    // With trail 1 the old segment starts where the new one ends: the same row.
    if (v.trail == 1 && in.takeBool())
        v.oldBees = {s.rows[2].data(), s.rows[3].data(), s.rows[4].data(), s.rows[5].data()};
    else
        v.oldBees = {s.rows[4].data(), s.rows[5].data(), s.rows[0].data(), s.rows[1].data()};
}

FUZZ_MODEL bool changedOnlyInside(const std::vector<uint8_t>& before, const Framebuffer& fb, const DirtyRect& rect) {
    for (int32_t y = 0; y < fb.height(); ++y)
        for (int32_t x = 0; x < fb.stride(); ++x) {
            const size_t at = size_t(y) * size_t(fb.stride()) + size_t(x);
            const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
            if (fb.pixels()[at] != before[at] && !inside) return false;
        }
    return true;
}

WorkerPool& pool() {
    static WorkerPool workers(3);
    return workers;
}

void run(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Kept between inputs only for their short-segment tables, which are
    // rebuilt when the stride changes; the pixels are new every time.
    static Framebuffer fb, parallel;
    fb.create(in.takeInRange(1, 200), in.takeInRange(1, 120));
    fb.clear(in.take<uint8_t>());

    // Single segments, each with its own band and mode.
    ModelImage model(fb);
    for (int n = in.take<uint8_t>() % 8; n > 0; --n) {
        const Coordinates c(in);
        const int32_t x1 = c.take(in), y1 = c.take(in), x2 = c.take(in), y2 = c.take(in);
        const bool xorMode = in.takeBool();
        const uint8_t colour = in.take<uint8_t>();
        const int32_t lo = in.take<int32_t>() % 256, hi = in.take<int32_t>() % 256;
        drawSegment(fb, x1, y1, x2, y2, xorMode, colour, lo, hi);
        model.line(x1, y1, x2, y2, xorMode, colour, lo, hi);
        FUZZ_CHECK(model.matches(fb));
    }

    // One tick over a band.
    Segments segments;
    takeSegments(in, segments);
    const SegmentView& view = segments.view;
    DrawState state;
    state.xswarmOrder = in.takeBool();
    state.xorDraw = state.xswarmOrder && in.takeBool();
    state.beeIndex = in.take<uint8_t>();
    const int32_t lo = in.take<int32_t>() % 256, hi = in.take<int32_t>() % 256;
    drawTick(fb, view, state, lo, hi);
    model.tick(view, state, lo, hi);
    FUZZ_CHECK(model.matches(fb));

    // The whole tick: its changes stay inside its dirty rectangle, and the
    // parallel form writes the same bytes.
    const std::vector<uint8_t> before(fb.pixels(), fb.pixels() + fb.size());
    parallel.create(fb.width(), fb.height());
    std::copy(before.begin(), before.end(), parallel.pixels());
    drawTick(fb, view, state, 0, fb.height());
    const DirtyRect rect = tickDirtyRect(view, fb.width(), fb.height());
    FUZZ_CHECK(rect.empty() ? rect == DirtyRect{}
                            : rect.x0 >= 0 && rect.y0 >= 0 && rect.x1 <= fb.width() && rect.y1 <= fb.height());
    FUZZ_CHECK(changedOnlyInside(before, fb, rect));
    static ParallelDrawScratch scratch;  // only grows, reused from tick to tick as the engine does
    const int32_t threads = in.takeInRange(2, 4);
    FUZZ_CHECK(drawTickParallel(pool(), threads, parallel, view, state, scratch) == rect);
    FUZZ_CHECK(std::equal(parallel.pixels(), parallel.pixels() + parallel.size(), fb.pixels()));
}

}  // namespace
}  // namespace quillmoor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillmoor::fuzz::run(data, size);
    return 0;
}
