/*
 * Checks that a tick's picture comes out the same however it is drawn. A swarm is stepped, its
 * segments are drawn with drawTick, and the bytes are compared with a separate model, with masks
 * of single segments or with drawTickParallel; the dirty rectangle is compared with changed pixels
 * and end points. The swarm tests keep one order: step the wasp and bees, draw, then finishTick,
 * since the drawing needs the tick counter and position rows of the tick just stepped. The last
 * test hands over segments of its own without a swarm.
 */
#include "raster/draw_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/swarm.h"
#include "raster/line.h"
#include "sched/parallel_draw.h"
#include "sched/worker_pool.h"

namespace quillmoor {
namespace {

// For segments taken from a swarm, the first point is the newer position and the second the one
// before it.
struct Segment {
    int32_t x1, y1, x2, y2;
};

// One tick's segments: the wasp's and every bee's, in bee order.
struct TickSegments {
    Segment wasp;
    std::vector<Segment> bees;
};

// An independent model of the picture: it remembers every tick's new
// segments itself and undoes the one drawn `trail` ticks earlier, starting
// from one-point segments at the start positions.
class PictureModel {
public:
    // Puts as many copies of the start into the history as the trail is long, so that front() is
    // the set from that many ticks ago right from the first tick. The trail must be at least 1,
    // since draw reads front() and back().
    PictureModel(const Swarm& swarm, int32_t width, int32_t height, uint8_t fill) : fb_(width, height) {
        fb_.clear(fill);
        TickSegments start{{swarm.wasp().x0, swarm.wasp().y0, swarm.wasp().x0, swarm.wasp().y0}, {}};
        for (int64_t i = 0; i < swarm.count(); ++i)
            start.bees.push_back({swarm.xRow(0)[i], swarm.yRow(0)[i], swarm.xRow(0)[i], swarm.yRow(0)[i]});
        history_.assign(size_t(swarm.config().trail), start);
    }

    // Called after the swarm steps of tick T, before its counter moves.
    void draw(const Swarm& swarm, const DrawState& state) {
        const int32_t trail = swarm.config().trail;
        const uint64_t t = swarm.tick();
        // A reference into the deque, good until pop_front at the end; the previous wasp is
        // copied.
        const TickSegments& oldest = history_.front();
        const Segment previousWasp = history_.back().wasp;
        TickSegments now;
        const WaspState& w = swarm.wasp();
        now.wasp = {w.x0, w.y0, w.x1, w.y1};
        // The new segment must begin where the last one ended, or the old and new wasp lines would
        // not join. A failed ASSERT returns from draw alone, leaving the model undrawn for this
        // tick.
        ASSERT_EQ(now.wasp.x2, previousWasp.x1);
        ASSERT_EQ(now.wasp.y2, previousWasp.y1);
        for (int64_t i = 0; i < swarm.count(); ++i)
            now.bees.push_back({swarm.xRow(0)[i], swarm.yRow(0)[i], swarm.xRow(1)[i], swarm.yRow(1)[i]});

        const bool x = state.xorDraw;
        // With XOR the value is 1 for drawing and erasing alike, because the same line drawn twice
        // cancels itself.
        auto line = [&](const Segment& s, uint8_t colour) {
            drawSegment(fb_, s.x1, s.y1, s.x2, s.y2, x, x ? 1 : colour, 0, fb_.height());
        };
        auto bees = [&](const TickSegments& tick, uint8_t colour) {
            for (const Segment& s : tick.bees) line(s, colour);
        };
        if (!state.xswarmOrder) {
            line(previousWasp, 0);
            // With a trail of 2, ticks 0 and 1 erase no bees and tick 2 erases those of tick 0. A
            // trail of 1 erases at tick 0 as well, which clears the one-point segments at the
            // start positions.
            if (trail == 1 || t >= uint64_t(trail)) bees(oldest, 0);
            line(now.wasp, state.waspIndex);
            bees(now, state.beeIndex);
        } else {
            // This order erases nothing at tick 0, and it draws the new wasp before the old bees
            // go, so an erased bee can cut a gap into it.
            if (t >= 1) line(previousWasp, 0);
            line(now.wasp, state.waspIndex);
            if (t >= uint64_t(trail)) bees(oldest, 0);
            bees(now, state.beeIndex);
        }
        history_.pop_front();
        history_.push_back(std::move(now));
    }

    const Framebuffer& framebuffer() const { return fb_; }

private:
    Framebuffer fb_;
    std::deque<TickSegments> history_;  // the last `trail` ticks, oldest first
};

struct Scenario {
    uint8_t variant;
    int32_t trail;
    bool xorDraw;
};

const Scenario scenarios[] = {{0, 1, false}, {0, 2, false}, {0, 5, false}, {1, 1, false}, {1, 3, false},
                              {2, 2, false}, {1, 1, true},  {1, 4, true},  {2, 2, true}};

SwarmConfig smallWorld(const Scenario& s, int32_t width, int32_t height, int32_t bees) {
    SwarmConfig c;
    c.variant = s.variant;
    c.width = width;
    c.height = height;
    c.bees = bees;
    c.trail = s.trail;
    c.border = 10;
    // The seed ignores xorDraw, so {1, 1, false} and {1, 1, true} move the same swarm and differ
    // in drawing alone.
    c.seed = 1234 + s.trail + s.variant;
    return c;
}

DrawState drawState(const Scenario& s) {
    DrawState state;
    state.xswarmOrder = s.variant != 0;
    state.xorDraw = s.xorDraw;
    return state;
}

// Leaves out finishTick, which callers run after drawing: the erase conditions compare the tick
// counter with the trail, and moving it early would start them a tick too soon.
void stepSwarm(Swarm& swarm) {
    swarm.stepWasp();
    swarm.stepBees(0, swarm.count(), beeStepReference);
}

// Checks the sizes first so that memcmp stays inside both buffers. Width and height are not
// compared, so the result means the same picture only for images of the same dimensions.
bool sameBytes(const Framebuffer& a, const Framebuffer& b) {
    return a.size() == b.size() && std::memcmp(a.pixels(), b.pixels(), size_t(a.size())) == 0;
}

TEST(DrawTick, FollowsEachVariantsOrderAndEraseConditions) {
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(testing::Message() << "variant " << int(s.variant) << " trail " << s.trail << " xor " << s.xorDraw);
        // The swarm's grid is larger than the framebuffer, so bees leave it and come back.
        Swarm swarm;
        swarm.init(smallWorld(s, 90, 70, 40));
        // A picture left from before the first tick shows which early erases happen.
        Framebuffer fb(64, 48);
        fb.clear(7);
        PictureModel model(swarm, 64, 48, 7);
        DrawState state = drawState(s);
        for (int tick = 0; tick < 150; ++tick) {
            stepSwarm(swarm);
            // Colours run from 2 to 6 and change from tick to tick, so a segment left from the
            // tick before does not look like a new one.
            state.beeIndex = uint8_t(2 + tick % 5);
            drawTick(fb, swarm.segments(), state, 0, fb.height());
            model.draw(swarm, state);
            ASSERT_TRUE(sameBytes(fb, model.framebuffer())) << "tick " << tick;
            swarm.finishTick();
        }
    }
}

TEST(DrawTick, XorFirstTickErasesNothingAndHoldsOnlyZeroAndOne) {
    Swarm swarm;
    swarm.init(smallWorld({1, 1, true}, 200, 150, 300));
    Framebuffer fb(200, 150);
    DrawState state = drawState({1, 1, true});
    // A colour that must not show up, since XOR drawing writes 1 and ignores the bee index.
    state.beeIndex = 9;
    stepSwarm(swarm);
    drawTick(fb, swarm.segments(), state, 0, fb.height());
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b <= 1; }));
    // Each new segment was XOR-ed once: the pixel count has the parity of the coverage.
    Framebuffer coverage(200, 150);
    const WaspState& w = swarm.wasp();
    // Draws the same segments by hand with XOR: where two cross, 1 ^ 1 gives 0 in both pictures,
    // so order plays no part.
    drawSegment(coverage, w.x0, w.y0, w.x1, w.y1, true, 1, 0, 150);
    for (int64_t i = 0; i < swarm.count(); ++i)
        drawSegment(coverage, swarm.xRow(0)[i], swarm.yRow(0)[i], swarm.xRow(1)[i], swarm.yRow(1)[i], true, 1, 0, 150);
    EXPECT_TRUE(sameBytes(fb, coverage));
}

// A mask of the pixels a segment covers.
Framebuffer segmentMask(int32_t width, int32_t height, const Segment& s) {
    Framebuffer mask(width, height);
    drawSegment(mask, s.x1, s.y1, s.x2, s.y2, false, 1, 0, height);
    return mask;
}

TEST(DrawTick, TrailTwoErasesTheSegmentOfTwoTicksBeforeFromTheThirdTick) {
    constexpr int32_t size = 300;
    Swarm swarm;
    swarm.init(smallWorld({0, 2, false}, size, size, 1));
    Framebuffer fb(size, size);
    DrawState state = drawState({0, 2, false});
    std::vector<Segment> beeAt;
    for (int tick = 0; tick < 8; ++tick) {
        stepSwarm(swarm);
        const Framebuffer before = [&] {
            Framebuffer copy(size, size);
            std::memcpy(copy.pixels(), fb.pixels(), size_t(fb.size()));
            return copy;
        }();
        state.beeIndex = uint8_t(10 + tick);
        drawTick(fb, swarm.segments(), state, 0, size);
        const WaspState& w = swarm.wasp();
        // The wasp's middle position is shared: 1 to 2 is the segment to erase and 0 to 1 the one
        // to draw.
        const Framebuffer oldWasp = segmentMask(size, size, {w.x1, w.y1, w.x2, w.y2});
        const Framebuffer newWasp = segmentMask(size, size, {w.x0, w.y0, w.x1, w.y1});
        beeAt.push_back({swarm.xRow(0)[0], swarm.yRow(0)[0], swarm.xRow(1)[0], swarm.yRow(1)[0]});
        const Framebuffer newBee = segmentMask(size, size, beeAt.back());
        // Before tick 2 there is no old bee segment; a point off the frame gives an empty mask.
        const Framebuffer oldBee = segmentMask(size, size, tick >= 2 ? beeAt[size_t(tick - 2)] : Segment{-9, -9, -9, -9});
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                // New segments are drawn after the erasing and may cover erased pixels, so those
                // pixels prove nothing about it.
                if (newBee.at(x, y) || newWasp.at(x, y)) continue;
                if (tick < 2) {
                    // Only the old wasp segment is erased.
                    if (!oldWasp.at(x, y)) {
                        ASSERT_EQ(fb.at(x, y), before.at(x, y)) << "tick " << tick;
                    }
                } else if (oldBee.at(x, y)) {
                    ASSERT_EQ(fb.at(x, y), 0) << "tick " << tick;
                }
            }
        }
        swarm.finishTick();
    }
}

TEST(TickDirtyRect, CoversEveryChangedPixelAndMatchesTheSegmentBoxes) {
    for (const Scenario& s : scenarios) {
        Swarm swarm;
        swarm.init(smallWorld(s, 120, 90, 25));
        Framebuffer fb(100, 80);  // smaller than the grid: the box is clipped
        DrawState state = drawState(s);
        std::vector<uint8_t> before(size_t(fb.size()));
        for (int tick = 0; tick < 80; ++tick) {
            stepSwarm(swarm);
            std::memcpy(before.data(), fb.pixels(), before.size());
            state.beeIndex = uint8_t(2 + tick % 7);
            drawTick(fb, swarm.segments(), state, 0, fb.height());
            const DirtyRect r = tickDirtyRect(swarm.segments(), fb.width(), fb.height());
            for (int32_t y = 0; y < fb.height(); ++y)
                for (int32_t x = 0; x < fb.width(); ++x)
                    if (fb.at(x, y) != before[size_t(y) * size_t(fb.stride()) + size_t(x)]) {
                        ASSERT_TRUE(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) << x << "," << y;
                    }

            // The box of every end point of the wasp's three positions and of both bee segments.
            const int32_t trail = swarm.config().trail;
            // Starts inverted and beyond any coordinate here, so the first point replaces all four
            // values. The + 1 below makes the end exclusive: a single point at (5, 7) gives {5, 7,
            // 6, 8}.
            int32_t x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
            auto add = [&](int32_t x, int32_t y) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            };
            const WaspState& w = swarm.wasp();
            add(w.x0, w.y0), add(w.x1, w.y1), add(w.x2, w.y2);
            // Rows 0 and 1 hold the new bee segments, rows trail and trail + 1 the old ones. The
            // old ones count from the first tick, even when nothing is erased yet, so the
            // rectangle may be larger than the change. With a trail of 1, row 1 comes up twice,
            // which does not alter the box.
            for (int32_t k : {0, 1, trail, trail + 1})
                for (int64_t i = 0; i < swarm.count(); ++i) add(swarm.xRow(k)[i], swarm.yRow(k)[i]);
            DirtyRect expected{std::max(x0, 0), std::max(y0, 0), std::min(x1, fb.width()), std::min(y1, fb.height())};
            // A box wholly outside clips to something like {110, 20, 100, 30}; the expected form
            // of an empty result is the all-zero rectangle.
            if (expected.empty()) expected = {};
            ASSERT_EQ(r, expected);
            swarm.finishTick();
        }
    }
}

TEST(TickDirtyRect, TickOutsideTheFramebufferIsEmptyAndChangesNothing) {
    // A wasp far from the corner and one bee that starts away from it too.
    SwarmConfig c;
    c.width = c.height = 1000;
    c.border = 400;
    c.bees = 1;
    Swarm swarm;
    // Tries seeds until the bee starts more than 100 pixels from the left or top edge, well clear
    // of the 10 x 10 frame.
    for (c.seed = 1;; ++c.seed) {
        swarm.init(c);
        if (swarm.xRow(0)[0] > 100 || swarm.yRow(0)[0] > 100) break;
    }
    stepSwarm(swarm);
    Framebuffer fb(10, 10);
    fb.clear(3);
    WorkerPool pool(2);
    ParallelDrawScratch scratch;
    DrawState state;
    state.beeIndex = 5;
    EXPECT_EQ(tickDirtyRect(swarm.segments(), fb.width(), fb.height()), DirtyRect{});
    drawTick(fb, swarm.segments(), state, 0, fb.height());
    EXPECT_EQ(drawTickParallel(pool, 3, fb, swarm.segments(), state, scratch), DirtyRect{});
    // The fill of 3 survives, so neither form wrote a colour or an erasing 0.
    EXPECT_TRUE(std::all_of(fb.pixels(), fb.pixels() + fb.size(), [](uint8_t b) { return b == 3; }));
}

TEST(DirtyRect, UnionIgnoresEmptyOperands) {
    // The empty operand has height but no width. Taken into the union with a, it would push y1
    // from 8 to 9.
    const DirtyRect a{2, 3, 10, 8}, b{5, 1, 12, 4}, empty{4, 4, 4, 9};
    EXPECT_EQ(unite(a, b), (DirtyRect{2, 1, 12, 8}));
    EXPECT_EQ(unite(a, empty), a);
    EXPECT_EQ(unite(empty, b), b);
    EXPECT_EQ(unite(empty, empty), DirtyRect{});
    EXPECT_TRUE(DirtyRect{}.empty());
}

// Draws the same ticks once in one pass and once in parallel, comparing every
// tick; a small map budget makes the parallel form cut the rectangle into bands.
void expectParallelMatches(const SwarmConfig& config, const DrawState& state, WorkerPool& pool, int32_t threads,
                           int32_t width, int32_t height, int ticks, size_t mapBudget = ParallelDrawScratch{}.mapBudget) {
    Swarm swarm;
    swarm.init(config);
    // Both pictures live through all the ticks, so a pixel one form fails to erase stays visible
    // to the later comparisons.
    Framebuffer single(width, height), parallel(width, height);
    ParallelDrawScratch scratch;
    scratch.mapBudget = mapBudget;
    DrawState s = state;
    for (int tick = 0; tick < ticks; ++tick) {
        stepSwarm(swarm);
        s.beeIndex = uint8_t(2 + tick % 64);
        drawTick(single, swarm.segments(), s, 0, height);
        const DirtyRect handedBack = drawTickParallel(pool, threads, parallel, swarm.segments(), s, scratch);
        ASSERT_TRUE(sameBytes(single, parallel)) << "tick " << tick << " threads " << threads;
        ASSERT_EQ(handedBack, tickDirtyRect(swarm.segments(), width, height)) << "tick " << tick;
        swarm.finishTick();
    }
}

TEST(DrawTickParallel, ByteIdenticalToOnePassForEveryVariantAndThreadCount) {
    // Thread counts up to 16 exceed the one or three workers, so the picture must not depend on
    // how many participants really run.
    for (int32_t workers : {1, 3}) {
        WorkerPool pool(workers);
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(testing::Message() << "workers " << workers << " variant " << int(s.variant) << " trail "
                                            << s.trail << " xor " << s.xorDraw);
            // A map per thread, then bands (about 50 KB a map), fewer of them for more threads.
            for (size_t budget : {ParallelDrawScratch{}.mapBudget, size_t(80) << 10})
                for (int32_t threads : {2, 3, 5, 16})
                    expectParallelMatches(smallWorld(s, 180, 120, 400), drawState(s), pool, threads, 160, 100, 40,
                                          budget);
        }
    }
}

// Thousands of bees: every map takes several chunks of bees in each pass, in
// whatever order the participants come for them.
TEST(DrawTickParallel, ManyChunksPerMapInEitherOrder) {
    WorkerPool pool(3);
    for (const Scenario& s : {Scenario{0, 1, false}, Scenario{1, 3, false}, Scenario{2, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "variant " << int(s.variant) << " xor " << s.xorDraw);
        for (size_t budget : {ParallelDrawScratch{}.mapBudget, size_t(150) << 10})
            for (int32_t threads : {2, 4})
                expectParallelMatches(smallWorld(s, 320, 200, 9000), drawState(s), pool, threads, 300, 180, 25,
                                      budget);
    }
}

TEST(DrawTickParallel, MoreParticipantsThanRowsAndTheHistoricalFrame) {
    WorkerPool pool(2);
    const Scenario s{0, 3, false};
    // Fewer rows than four bands per thread: one row per band.
    expectParallelMatches(smallWorld(s, 60, 12, 50), drawState(s), pool, 8, 60, 12, 60);
    SwarmConfig historical;  // 1152 x 900, 100 bees
    expectParallelMatches(historical, DrawState{}, pool, 3, 1152, 900, 120);
}

TEST(DrawTickParallel, TickAllocatesNothingOnceTheScratchHasGrown) {
    WorkerPool pool(2);
    const Scenario s{1, 2, false};
    const SwarmConfig config = smallWorld(s, 300, 200, 3000);
    Framebuffer fb(300, 200);
    ParallelDrawScratch scratch;
    Swarm swarm;
    auto run = [&] {
        // The same seed replays the same ticks, so the second run has the same needs. The picture
        // is not cleared in between, as the buffers alone are compared.
        swarm.init(config);
        for (int tick = 0; tick < 30; ++tick) {
            stepSwarm(swarm);
            drawTickParallel(pool, 4, fb, swarm.segments(), drawState(s), scratch);
            swarm.finishTick();
        }
    };
    run();
    // A vector that has to grow changes its capacity, so an equal address and capacity mean its
    // storage stayed as it was.
    struct Shape {
        const void* data;
        size_t capacity;
        bool operator==(const Shape&) const = default;
    };
    auto shape = [&] {
        auto of = [](const auto& v) { return Shape{v.data(), v.capacity()}; };
        return std::vector<Shape>{of(scratch.partBounds), of(scratch.sliceCounts), of(scratch.sliceBand),
                                  of(scratch.mapList),    of(scratch.cursors),     of(scratch.bandBees),
                                  {scratch.maps.get(), scratch.mapBytes}};
    };
    const auto grown = shape();
    // Without this the final comparison would also hold if the parallel form had not used its
    // maps.
    EXPECT_GT(scratch.mapBytes, size_t(0));
    run();  // the same ticks again need no more room
    EXPECT_EQ(shape(), grown);
}

// Made-up segments where the parallel form can go wrong, drawn in parallel
// and in one pass, in either wasp order: many on the same pixels, across the
// whole framebuffer, outside it, and a dirty rectangle too large for any
// maps, which the caller draws.
TEST(DrawTickParallel, SegmentsInOneRowAcrossTheFrameAndOutside) {
    struct Shape {
        const char* name;
        std::vector<Segment> segments;
        int32_t width = 300, height = 200;
    };
    std::vector<Shape> shapes;
    {
        Shape oneRow{"every segment in one row", {}};
        // Starts repeat after 290, so the 400 segments pile up on the same pixels, and the largest
        // end, 289 + 9 = 298, stays inside 300 columns.
        for (int32_t i = 0; i < 400; ++i) oneRow.segments.push_back({i % 290, 77, i % 290 + 9, 77});
        shapes.push_back(oneRow);
        Shape oneColumn{"every segment in one column", {}};
        for (int32_t i = 0; i < 400; ++i) oneColumn.segments.push_back({123, i % 190, 123, i % 190 + 9});
        shapes.push_back(oneColumn);
        Shape tall{"segments crossing the whole frame", {}};
        for (int32_t i = 0; i < 50; ++i) tall.segments.push_back({i * 6, -30, 299 - i * 6, 230});
        for (int32_t i = 0; i < 50; ++i) tall.segments.push_back({-40, i * 4, 340, 199 - i * 4});
        shapes.push_back(tall);
        Shape outside{"segments outside", {}};
        for (int32_t i = 0; i < 100; ++i) outside.segments.push_back({-50 - i, 10, -5, 190});
        for (int32_t i = 0; i < 100; ++i) outside.segments.push_back({10, 201 + i, 290, 250});
        outside.segments.push_back({5, 5, 6, 6});
        shapes.push_back(outside);
        Shape huge{"a frame wider than the maps' memory allows per thread", {}, 6000, 3000};
        for (int32_t i = 0; i < 200; ++i) huge.segments.push_back({i * 30, 0, 5999 - i * 30, 2999});
        shapes.push_back(huge);
    }
    WorkerPool pool(3);
    for (const Shape& shape : shapes) {
        const auto count = int64_t(shape.segments.size());
        std::vector<int16_t> fromX, fromY, toX, toY;
        for (const Segment& s : shape.segments) {
            // The casts lose nothing: the coordinates above run from -149 to 5999.
            fromX.push_back(int16_t(s.x1)), fromY.push_back(int16_t(s.y1));
            toX.push_back(int16_t(s.x2)), toY.push_back(int16_t(s.y2));
        }
        // Old and new segments are the same made-up lines reversed.
        SegmentView view;
        // The view points into the four vectors, so they must be complete before data() is taken
        // and must outlive the draws.
        view.newBees = {fromX.data(), fromY.data(), toX.data(), toY.data()};
        view.oldBees = {toX.data(), toY.data(), fromX.data(), fromY.data()};
        view.count = count;
        view.trail = 2;
        // Index 0 is the newest wasp position. The middle one, (160, 77), lies on the row of the
        // one-row shape, so wasp and bees meet there.
        view.waspX[0] = 150, view.waspX[1] = 160, view.waspX[2] = 170;
        view.waspY[0] = 20, view.waspY[1] = 77, view.waspY[2] = 180;
        const int32_t width = shape.width, height = shape.height;
        for (int32_t threads : {2, 3, 7, 16}) {
            for (bool xswarmOrder : {false, true}) {
                Framebuffer single(width, height), parallel(width, height);
                ParallelDrawScratch scratch;
                DrawState state;
                state.xswarmOrder = xswarmOrder;
                // With a trail of 2, ticks 0 and 1 draw without erasing bees and ticks 2 and 3
                // erase the reversed lines as well, so both cases are compared.
                for (uint64_t tick = 0; tick < 4; ++tick) {
                    view.tick = tick;
                    state.beeIndex = uint8_t(2 + tick);
                    drawTick(single, view, state, 0, height);
                    EXPECT_EQ(drawTickParallel(pool, threads, parallel, view, state, scratch),
                              tickDirtyRect(view, width, height));
                    ASSERT_TRUE(sameBytes(single, parallel))
                        << shape.name << ", threads " << threads << ", xswarm order " << xswarmOrder << ", tick " << tick;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillmoor
