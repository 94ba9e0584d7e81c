/*
 * Tests the editing of wave and envelope shapes without a window: pixel mapping, mouse edits,
 * values from the host, shape actions, undo, copying and the envelope layout. The fixtures own one
 * WaveData, a recording host and an editor, and the drag tests put a mouse editor on top. Edits
 * change the WaveData and go out as normalised parameters, which the recording host keeps in the
 * order sent; so a test clears the host before the step whose output it checks. Time comes from
 * the host's now field, which lets a test step past the echo window without waiting.
 */
#include "controls/EnvelopeLayout.h"
#include "controls/ShapeEditor.h"
#include "controls/ShapeGeometry.h"
#include "controls/ShapeMouseEditor.h"
#include "core/EventIds.h"
#include "support/ShapeEditorFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
using vn::ShapeGeometry;
using vn::WavePoints;
using vn::test::FixturePoint;
using vn::test::pointsOf;
using vn::test::putPoints;
namespace action = vn::shapeaction;
namespace ids = vn::eventids;

// The oscillator wave editor: 930 wide with 72-pixel margins; an envelope segment: 231, none.
constexpr ShapeGeometry waveGeometry { 930, 187, 72, 7 };
// Without margins, a column is a step of about 35 in x. Vertically both geometries leave 7 rows
// free above and below, so y runs over 187 - 14 = 173 rows.
constexpr ShapeGeometry segmentGeometry { 231, 187, 0, 7 };

// Members are built in order, so data and host must stay in front of the editor that is given
// them.
struct ShapeEditorTest : ::testing::Test
{
    ShapeEditorTest() { data.assignParameterIndices (vn::test::firstPointParameter); }

    // Gives the stored points themselves, so a test that writes here goes around the editor:
    // nothing is sent and no undo entry is made.
    WavePoints& shape (int wave = 0) { return data.points[wave]; }

    vn::WaveData data;
    vn::test::RecordingShapeHost host;
    vn::ShapeEditor editor { data, host, 12345u };
};

// ---- Mapping and hit tests ----------------------------------------------------------------

TEST (ShapeGeometry, MapsPointValuesToPixelsAndBack)
{
    // A column is 72 + x * 786 / 8192, where 786 is 930 less both margins: x 4096 lands on 72 +
    // 393 = 465. A row is 7 + (1 - y) * 173, so y 0.5 gives 93.5.
    const auto& g = waveGeometry;
    EXPECT_FLOAT_EQ (g.columnOf (0), 72.0f);
    EXPECT_FLOAT_EQ (g.columnOf (4096), 465.0f);
    EXPECT_NEAR (g.columnOf (8191), 857.904f, 0.001f);
    EXPECT_EQ (g.handleColumnOf (8191), 857);
    EXPECT_FLOAT_EQ (g.rowOf (1.0f), 7.0f);
    EXPECT_FLOAT_EQ (g.rowOf (0.5f), 93.5f);
    EXPECT_FLOAT_EQ (g.rowOf (0.0f), 180.0f);

    // Going back, x is cut to an integer: column 857 gives 785 * 8192 / 786 = 8181.6, so 8181. It
    // is not limited to the valid range, as column 60 shows with -125, so code that stores an x
    // has to clamp it.
    struct { int px; int x; } columns[] = { { 72, 0 }, { 465, 4096 }, { 857, 8181 }, { 300, 2376 }, { 60, -125 } };
    for (const auto& c : columns)
        EXPECT_EQ (g.xOfColumn (c.px), c.x) << c.px;

    // Unlike x, y is clamped here: rows 0 and 187 lie outside 7 to 180 and read 1 and 0. Row 93
    // gives 1 - 86 / 173 = 0.502890, which is why a press there does not store 0.5.
    struct { int py; float y; } rows[] = { { 7, 1.0f }, { 180, 0.0f }, { 93, 0.502890f }, { 0, 1.0f }, { 187, 0.0f } };
    for (const auto& r : rows)
        EXPECT_NEAR (g.yOfRow (r.py), r.y, 1e-6f) << r.py;

    // A new point may go on the first column of the drawing area but not one past its last.
    EXPECT_FALSE (g.isInsideArea (71));
    EXPECT_TRUE (g.isInsideArea (72));
    EXPECT_TRUE (g.isInsideArea (857));
    EXPECT_FALSE (g.isInsideArea (858));
}

TEST (ShapeGeometry, FindsTheNearestPointWithinTheHitRadius)
{
    WavePoints s;
    // (4096, 0.5) lies at pixel (465, 93.5); (4128, 0.5) at (468.07, 93.5).
    putPoints (s, { { 2, 4096, 0.5f, 1 }, { 5, 4128, 0.5f, 3 }, { 9, 6000, 0.5f, 0 } });

    // Distances are taken from the whole-pixel handle positions, (465, 93) for slot 2 and (468,
    // 93) for slot 5, and are cut to an integer before the comparison. From 468.07 the column 474
    // would still be a hit.
    struct { int px, py, slot; } cases[] = {
        { 465, 93, 2 },   // on the point
        { 460, 93, 2 },   // 5 away
        { 459, 93, -1 },  // 6 away: outside
        { 467, 93, 5 },   // nearer to slot 5 (1) than to slot 2 (2)
        { 466, 93, 2 },   // 1 from slot 2, 2 from slot 5
        { 473, 96, 5 },   // dx 5, dy 3: the distance 5.83 truncates to 5
        { 474, 93, -1 },  // 6 from slot 5
        { 647, 93, -1 },  // on the empty slot 9
    };
    for (const auto& c : cases)
        EXPECT_EQ (waveGeometry.findPointAt (s, c.px, c.py), c.slot) << c.px << "," << c.py;

    // Two points at one place: the lower slot.
    putPoints (s, { { 7, 4096, 0.5f, 2 } });
    // putPoints leaves other slots as they are, so slot 2 from the first set lies here too, and
    // slot 1 has to win over both 2 and 7.
    putPoints (s, { { 1, 4096, 0.5f, 2 } });
    EXPECT_EQ (waveGeometry.findPointAt (s, 465, 93), 1);
}

TEST (ShapeGeometry, NeighboursAreTheNearestOtherPointsEachSide)
{
    WavePoints s;
    putPoints (s, { { 0, 1000, 0.f, 1 }, { 1, 3000, 0.f, 1 }, { 2, 2000, 0.f, 1 }, { 3, 5000, 0.f, 1 },
                    { 4, 5000, 0.f, 1 }, { 5, 2500, 0.f, 0 }, { 6, 2000, 0.f, 1 } });
    // A neighbour needs a strictly smaller or larger x, and -1 means that there is none on that
    // side.
    struct { int slot, right, left; } cases[] = {
        { 2, 1, 0 },    // the empty slot 5 at 2500 is not a neighbour; slot 6 at the same x neither
        { 1, 3, 2 },    // 3 and 4 tie at 5000: the lower slot; 2 and 6 tie at 2000
        { 3, -1, 1 },   // 4 shares its x
        { 0, 2, -1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vn::nextPointRight (s, c.slot), c.right) << c.slot;
        EXPECT_EQ (vn::nextPointLeft (s, c.slot), c.left) << c.slot;
    }
    // Seven slots were written, but slot 5 has type 0 and so counts as empty.
    EXPECT_EQ (vn::countPoints (s), 6);
}

TEST (ShapeGeometry, ZoomCyclesTheMargins)
{
    // The margins go from 72 to 0, to a third of the width, to 144 and back to 72. The third
    // depends on the component: 930 / 3 = 310, 231 / 3 = 77.
    struct { int margin, width, next; } cases[] = { { 72, 930, 0 }, { 0, 930, 310 }, { 310, 930, 144 },
                                                     { 144, 930, 72 }, { 0, 231, 77 }, { 77, 231, 144 } };
    for (const auto& c : cases)
        EXPECT_EQ (ShapeGeometry::nextZoomMargin (c.margin, c.width), c.next) << c.margin;
}

// ---- Mouse editing ------------------------------------------------------------------------

struct ShapeMouseTest : ShapeEditorTest
{
    // Screen position of the component's top-left corner in the events below.
    static constexpr int originX = 1000, originY = 500;

    // Local and screen positions are kept far apart because the pointer is moved in screen
    // coordinates; a mix-up of the two shows as an offset of 1000 or 500.
    static vn::ShapeMouseEvent at (int x, int y, bool right = false, bool ctrl = false, bool shift = false)
    {
        vn::ShapeMouseEvent e;
        e.x = x;
        e.y = y;
        e.screenX = originX + x;
        e.screenY = originY + y;
        e.left = ! right;
        e.right = right;
        e.ctrl = ctrl;
        e.shift = shift;
        return e;
    }

    // A new mouse editor also drops a drag in progress, so this can be called again between cases.
    void useSegment() { mouse = std::make_unique<vn::ShapeMouseEditor> (editor, segmentGeometry, true); }

    // Presses on (x, y), then moves through the given points.
    void dragFrom (int x, int y, std::initializer_list<std::pair<int, int>> moves, bool shift = false)
    {
        // The press must land on a point to grab it; on free ground it would create a new one.
        mouse->mouseDown (at (x, y));
        for (const auto& m : moves)
            mouse->mouseMove (at (m.first, m.second, false, false, shift));
    }

    // Derived members are built after the base class and destroyed before it, so the editor
    // outlives the mouse editor that works on it.
    std::unique_ptr<vn::ShapeMouseEditor> mouse = std::make_unique<vn::ShapeMouseEditor> (editor, waveGeometry, false);
};

TEST_F (ShapeMouseTest, APressCreatesAPointAndSendsItsThreeParameters)
{
    struct { bool right, ctrl; int type; } presses[] = { { false, false, 1 }, { true, false, 3 }, { false, true, 3 } };
    for (const auto& p : presses)
    {
        // Makes slot 0 free again; otherwise the second press would hit the point just made
        // instead of creating one.
        shape() = {};
        host.clear();
        mouse->mouseDown (at (465, 93, p.right, p.ctrl));

        ASSERT_EQ (host.sent.size(), 3u);
        // x goes out as x / 8192, here 4096 / 8192 = 0.5, y as it is and the type in quarters, so
        // type 3 is sent as 0.75.
        EXPECT_EQ (host.sent[0], (vn::test::SentParameter { data.xIndex[0][0], 0.5f }));
        EXPECT_EQ (host.sent[1].index, data.yIndex[0][0]);
        EXPECT_NEAR (host.sent[1].value, 0.502890f, 1e-6f);
        EXPECT_EQ (host.sent[2], (vn::test::SentParameter { data.typeIndex[0][0], p.type * 0.25f }));
        EXPECT_EQ (shape().type[0], p.type);
        EXPECT_TRUE (mouse->isDragging());
        EXPECT_TRUE (host.cursorHidden);
        mouse->mouseUp (at (465, 93));
        EXPECT_FALSE (host.cursorHidden);
    }

    // The next point takes the first free slot.
    shape() = {};
    putPoints (shape(), { { 0, 100, 0.5f, 1 }, { 1, 200, 0.5f, 1 }, { 3, 300, 0.5f, 1 } });
    mouse->mouseDown (at (600, 50));
    EXPECT_EQ (mouse->getHoverPoint(), 2);
    EXPECT_EQ (shape().type[2], 1);
}

TEST_F (ShapeMouseTest, PressesOutsideTheDrawingAreaCreateNothing)
{
    // Columns 71 and 858 are the nearest ones outside the area. A refused press must not hide the
    // cursor either, as no drag follows whose release would show it again.
    for (int px : { 71, 858, 900 })
        for (bool right : { false, true })
        {
            mouse->mouseDown (at (px, 93, right));
            EXPECT_TRUE (host.sent.empty()) << px;
            EXPECT_FALSE (mouse->isDragging()) << px;
            EXPECT_EQ (host.hides, 0);
        }
    mouse->mouseDown (at (857, 93));
    EXPECT_EQ (shape().x[0], 8181);
}

TEST_F (ShapeMouseTest, TheFortyFirstPointIsRefused)
{
    // The 40 points lie at y 0.9, which is row 24, so the press on row 150 is far from them and
    // asks for a new point.
    for (int i = 0; i < 40; ++i)
        putPoints (shape(), { { i, 200 * i, 0.9f, 2 } });

    for (bool right : { false, true })
    {
        host.clear();
        mouse->mouseDown (at (465, 150, right));
        EXPECT_TRUE (host.sent.empty());
        EXPECT_FALSE (mouse->isDragging());
        EXPECT_EQ (host.hides, 0);
        EXPECT_EQ (host.textsOf (ids::statusText),
                   std::vector<juce::String> { "Unable to create new point. Maximum number of points has been reached. Only 40 points per wave can be created." });
    }
    EXPECT_EQ (vn::countPoints (shape()), 40);
}

TEST_F (ShapeMouseTest, AnAlternatePressAdvancesTheTypeAndDeletesAfterTheCorner)
{
    putPoints (shape(), { { 4, 4096, 0.5f, 1 } });
    // Type 1 goes to 2, then to 3, then to 0, which empties the slot. x and y keep their values
    // and are not sent.
    const int expected[] = { 2, 3, 0 };
    for (int type : expected)
    {
        host.clear();
        mouse->mouseDown (at (465, 93, true));
        EXPECT_EQ (shape().type[4], type);
        EXPECT_EQ (host.sent, (std::vector<vn::test::SentParameter> { { data.typeIndex[0][4], type * 0.25f } }));
        EXPECT_FALSE (mouse->isDragging());
    }
    // Each press kept the shape before it.
    EXPECT_EQ (data.undoStacks[0].size(), 3u);
}

TEST_F (ShapeMouseTest, ADoubleClickAdvancesTheTypeOnce)
{
    putPoints (shape(), { { 0, 4096, 0.5f, 1 } });
    // This is the order of a real double click: two presses and releases around the event. The
    // presses start drags and leave the type alone, so type 1 becomes 2 and no more.
    mouse->mouseDown (at (465, 93));
    mouse->mouseUp (at (465, 93));
    mouse->mouseDown (at (465, 93));
    mouse->mouseUp (at (465, 93));
    mouse->mouseDoubleClick (at (465, 93));
    EXPECT_EQ (shape().type[0], 2);

    // Not after a right press.
    mouse->mouseDown (at (465, 93, true));
    // The right press has already taken the type from 2 to 3. If the double click counted too, the
    // type would reach 0 and the point would be gone.
    mouse->mouseDoubleClick (at (465, 93));
    EXPECT_EQ (shape().type[0], 3);
}

TEST_F (ShapeMouseTest, APinnedFirstPointKeepsItsXAndType)
{
    useSegment();
    putPoints (shape(), { { 0, 0, 0.5f, 3 } });
    mouse->mouseDown (at (0, 93, true));
    EXPECT_TRUE (host.sent.empty());
    EXPECT_TRUE (data.undoStacks[0].empty());

    // Going 50 columns to the right does not change x, and x is not sent either. Row 60 gives y 1
    // - 53 / 173 = 0.693642.
    dragFrom (0, 93, { { 50, 60 } });
    ASSERT_EQ (host.sent.size(), 1u);
    EXPECT_EQ (host.sent[0].index, data.yIndex[0][0]);
    EXPECT_EQ (shape().x[0], 0);
    EXPECT_NEAR (shape().y[0], 0.693642f, 1e-6f);
}

TEST_F (ShapeMouseTest, ADraggedPointStopsBeforeItsNeighboursAndJumpsOnlyFarBeyond)
{
    // Slot 0 at 2048 (column 268.5), slot 1 at 4096 (column 465).
    auto reset = [this]
    {
        // Fresh points are not enough: the old mouse editor is still dragging and may be counting
        // off moves after a jump, so it is replaced as well.
        shape() = {};
        putPoints (shape(), { { 0, 2048, 0.5f, 1 }, { 1, 4096, 0.5f, 1 } });
        mouse = std::make_unique<vn::ShapeMouseEditor> (editor, waveGeometry, false);
    };

    struct Case { const char* what; int pressX; std::initializer_list<std::pair<int, int>> moves; int slot; int x; };
    // The limit is 10 pixels beyond the neighbour. Column 475 is exactly 10 right of 465, and the
    // point stops at 4096 - 1; 476 is 11, and the point lands at 4096 + 1, not at the x under the
    // mouse. To the left, 259 is 9.5 from 268.5 and 258 is 10.5.
    const Case cases[] = {
        { "free move", 268, { { 300, 93 } }, 0, 2376 },
        { "stops left of the right neighbour", 268, { { 475, 93 } }, 0, 4095 },
        { "jumps 11 pixels beyond", 268, { { 476, 93 } }, 0, 4097 },
        { "stops right of the left neighbour", 465, { { 259, 93 } }, 1, 2049 },
        { "jumps left", 465, { { 258, 93 } }, 1, 2047 },
    };
    for (const auto& c : cases)
    {
        reset();
        dragFrom (c.pressX, 93, c.moves);
        EXPECT_EQ (shape().x[c.slot], c.x) << c.what;
    }

    // After a jump to the right the next 4 moves are swallowed; the last of them puts the
    // pointer back onto the point.
    reset();
    dragFrom (268, 93, { { 476, 93 } });
    host.clear();
    // These moves go to other columns and another row, so one that got through would send
    // something.
    for (int i = 0; i < 4; ++i)
        mouse->mouseMove (at (600 + i, 80));
    EXPECT_TRUE (host.sent.empty());
    // x 4097 maps to column 465.1, so the pointer returns to 465, on row 93 where the jump
    // happened and not on row 80 of the swallowed moves.
    ASSERT_EQ (host.cursorMoves.size(), 1u);
    EXPECT_EQ (host.cursorMoves[0], std::make_pair (originX + waveGeometry.handleColumnOf (4097), originY + 93));
    // The fifth move works as usual again: (600 - 72) * 8192 / 786 gives x 5503.
    mouse->mouseMove (at (600, 80));
    EXPECT_EQ (shape().x[0], waveGeometry.xOfColumn (600));

    // After a jump to the left, 20.
    reset();
    dragFrom (465, 93, { { 258, 93 } });
    host.clear();
    for (int i = 0; i < 20; ++i)
        mouse->mouseMove (at (100 + i, 80));
    EXPECT_TRUE (host.sent.empty());
    mouse->mouseMove (at (100, 80));
    EXPECT_FALSE (host.sent.empty());
}

TEST_F (ShapeMouseTest, NeighboursAtTheEndsCannotBeJumped)
{
    // In a segment 8191 lies at column 230.97 and the mouse reaches 241, 10.03 beyond it.
    useSegment();
    // The first case is past the 10-pixel limit and still must not jump, since no x is left beyond
    // 8191. With the neighbour at 8190 one x is free, and the jump uses it. On the left the point
    // stays at 1, as nothing lies below 0.
    struct { const char* what; int neighbourX; int pressX; int moveX; int x; } cases[] = {
        { "right neighbour at the end", 8191, 115, 300, 8190 },
        { "right neighbour one short of the end", 8190, 115, 300, 8191 },
        { "left neighbour at 0", 0, 115, -50, 1 },
    };
    for (const auto& c : cases)
    {
        shape() = {};
        putPoints (shape(), { { 0, 0, 0.5f, 3 }, { 1, 4096, 0.5f, 1 }, { 2, c.neighbourX, 0.5f, 1 } });
        // The previous case ended without a release, so its drag has to be dropped here.
        useSegment();
        dragFrom (c.pressX, 93, { { c.moveX, 93 } });
        EXPECT_EQ (shape().x[1], c.x) << c.what;
    }

    // With margins the mouse reaches 10 columns left of x 0, where a neighbour at x 1 is jumped.
    shape() = {};
    // x 1 lies at column 72.1 and the pointer is held at 62, just over 10 pixels away, so the jump
    // happens and lands on x 0.
    putPoints (shape(), { { 0, 1, 0.5f, 1 }, { 1, 4096, 0.5f, 1 } });
    mouse = std::make_unique<vn::ShapeMouseEditor> (editor, waveGeometry, false);
    dragFrom (465, 93, { { 0, 93 } });
    EXPECT_EQ (shape().x[1], 0);
}

TEST_F (ShapeMouseTest, SnappingFollowsTheGridsAndShiftTurnsItOff)
{
    // Column 300 is 0.29008 of the area; row 60 is y 0.693642.
    // Without snapping the point stops before the one at 2300 (column 292.7); with it, it passes.
    struct { bool snap, triplet, noteGrid, shift; int x; float y; } cases[] = {
        { false, false, false, false, 2299, 0.693642f },
        { true, false, false, false, 2304, 0.65f },     // 18 / 64, 13 / 20
        { true, true, false, false, 2218, 0.65f },      // 13 / 48
        { false, false, true, false, 2299, 16.0f / 24 }, // the note grid snaps y without snap
        { true, false, true, false, 2304, 16.0f / 24 },
        { true, true, true, true, 2299, 0.693642f },    // Shift: no snapping at all
    };
    // Snapping cuts down to the grid line below: 0.29008 * 64 = 18.6 gives 18 / 64, x 2304, and
    // with triplets 0.29008 * 48 = 13.9 gives 13 / 48, x 2218. For y, 0.693642 * 20 = 13.9 gives
    // 13 / 20, and on the note grid 0.693642 * 24 = 16.6 gives 16 / 24.
    for (const auto& c : cases)
    {
        shape() = {};
        putPoints (shape(), { { 0, 1000, 0.5f, 1 }, { 1, 2300, 0.2f, 1 } });
        data.viewFlags[vn::WaveData::snapToGridFlag] = c.snap;
        data.viewFlags[vn::WaveData::tripletGridFlag] = c.triplet;
        data.viewFlags[vn::WaveData::noteGridFlag] = c.noteGrid;
        // Column 300 is 7.3 pixels past the neighbour, less than a jump needs, which is why the
        // cases without x snapping end at 2299.
        mouse = std::make_unique<vn::ShapeMouseEditor> (editor, waveGeometry, false);
        // From x 1000 (column 167.9) to column 300.
        dragFrom (168, 93, { { 300, 60 } }, c.shift);
        EXPECT_EQ (shape().x[0], c.x) << c.snap << c.triplet << c.noteGrid << c.shift;
        EXPECT_NEAR (shape().y[0], c.y, 1e-6f) << c.snap << c.triplet << c.noteGrid << c.shift;
    }
}

TEST_F (ShapeMouseTest, TheMouseIsKeptNearTheDrawingAreaWhileDragging)
{
    putPoints (shape(), { { 0, 4096, 0.5f, 1 } });
    dragFrom (465, 93, {});
    host.clear();
    // The pointer may go 10 columns and 1 row past the area, so it is put back to 858 + 10 and 180
    // + 1. The point itself is clamped to x 8191 and y 0.
    mouse->mouseMove (at (2000, 400));
    EXPECT_EQ (host.cursorMoves, (std::vector<std::pair<int, int>> { { originX + 868, originY + 181 } }));
    EXPECT_EQ (shape().x[0], 8191);
    EXPECT_FLOAT_EQ (shape().y[0], 0.0f);

    host.clear();
    // At the opposite corner the limits are 72 - 10 = 62 and 7 - 1 = 6.
    mouse->mouseMove (at (-300, -40));
    EXPECT_EQ (host.cursorMoves, (std::vector<std::pair<int, int>> { { originX + 62, originY + 6 } }));
    EXPECT_EQ (shape().x[0], 0);
    EXPECT_FLOAT_EQ (shape().y[0], 1.0f);
}

TEST_F (ShapeMouseTest, AMoveThatKeepsAColumnOrRowSendsOnlyTheOther)
{
    putPoints (shape(), { { 0, 4096, 0.5f, 1 } });
    dragFrom (465, 93, {});
    host.clear();
    mouse->mouseMove (at (465, 60));
    EXPECT_EQ (host.sent.size(), 1u);
    EXPECT_EQ (host.sent[0].index, data.yIndex[0][0]);
    host.clear();
    mouse->mouseMove (at (500, 60));
    EXPECT_EQ (host.sent.size(), 1u);
    EXPECT_EQ (host.sent[0].index, data.xIndex[0][0]);
}

TEST_F (ShapeMouseTest, AReleaseKeepsTheShapeForUndoAndShowsThePointer)
{
    putPoints (shape(), { { 0, 4096, 0.5f, 1 } });
    dragFrom (465, 93, { { 465, 60 } });
    EXPECT_TRUE (mouse->isReadoutVisible());
    // The second argument scales y for display: 0.693642 * 2 = 1.387 reads 1.39. x is shown as
    // stored.
    EXPECT_EQ (mouse->readoutText (0.0f, 2.0f), "x: 4096, y: 1.39");
    EXPECT_EQ (mouse->readoutText (0.0f, 1.0f), "x: 4096, y: 0.69");

    host.clear();
    mouse->mouseUp (at (465, 60));
    EXPECT_FALSE (mouse->isDragging());
    EXPECT_FALSE (mouse->isReadoutVisible());
    EXPECT_FALSE (host.cursorHidden);
    // The row is worked out from the stored y, because the pointer is put on the point and not
    // where the button was let go.
    EXPECT_EQ (host.cursorMoves, (std::vector<std::pair<int, int>> { { originX + 465, originY + (int) waveGeometry.rowOf (shape().y[0]) } }));
    EXPECT_EQ (host.textsOf (ids::clearInfoText), std::vector<juce::String> { "" });
    // The newest entry is the shape as released, with the one from before the drag below it.
    ASSERT_EQ (data.undoStacks[0].size(), 2u);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (data.undoStacks[0].back(), shape()));

    // A release without a drag does nothing.
    host.clear();
    mouse->mouseUp (at (465, 60));
    EXPECT_TRUE (host.texts.empty());
}

TEST_F (ShapeMouseTest, HoverFollowsTheMouse)
{
    putPoints (shape(), { { 3, 4096, 0.5f, 1 } });
    // Entering the point repaints once. Column 466 still hits the same slot, so nothing is
    // redrawn, and leaving the component repaints to clear the hover.
    mouse->mouseMove (at (465, 93));
    EXPECT_EQ (mouse->getHoverPoint(), 3);
    EXPECT_EQ (host.repaints, 1);
    mouse->mouseMove (at (466, 93));
    EXPECT_EQ (host.repaints, 1);
    mouse->mouseExit();
    EXPECT_EQ (mouse->getHoverPoint(), -1);
    EXPECT_EQ (host.repaints, 2);
}

// ---- Host values and the echo guard -------------------------------------------------------

TEST_F (ShapeEditorTest, HostValuesAreStored)
{
    // Values from the host are clamped, 9000 to 8191, and the view repaints just for a real
    // change: the same value again leaves the count at 1.
    editor.parameterIntChanged (data.xIndex[0][5], 9000);
    EXPECT_EQ (shape().x[5], 8191);
    EXPECT_EQ (host.repaints, 1);
    editor.parameterIntChanged (data.xIndex[0][5], 8191);
    EXPECT_EQ (host.repaints, 1);

    editor.parameterIntChanged (data.typeIndex[3][39], 2);
    editor.parameterValueChanged (data.yIndex[18][0], 0.25f);
    EXPECT_EQ (data.points[3].type[39], 2);
    EXPECT_EQ (data.points[18].y[0], 0.25f);
    EXPECT_EQ (host.repaints, 1);  // shapes not shown
    // A value that is simply stored must not be sent back, or host and editor could keep answering
    // each other.
    EXPECT_TRUE (host.sent.empty());

    // Any other stepped index selects the shape to show; other values are ignored.
    editor.parameterIntChanged (7, 11);
    EXPECT_EQ (editor.getWaveIndex(), 11);
    EXPECT_EQ (host.repaints, 2);
    editor.parameterIntChanged (7, 11);
    EXPECT_EQ (host.repaints, 2);
    editor.parameterValueChanged (7, 0.5f);
    EXPECT_EQ (editor.getWaveIndex(), 11);
}

TEST_F (ShapeEditorTest, EchoesOfAnActionAreAnsweredWithTheStoredValues)
{
    putPoints (shape(), { { 0, 100, 0.25f, 1 } });
    // The window is 200 ms long and belongs to the shape that was changed. The start 0xffffff9c is
    // 100 ms before the 32-bit clock wraps. There start + 200 comes out as 100, so comparing now
    // with that sum would fail after 4 ms, while the unsigned difference now - start is right on
    // both sides of the wrap.
    struct { const char* what; uint32_t start; uint32_t elapsed; int wave; bool guarded; } cases[] = {
        { "just after", 100000, 0, 0, true },
        { "199 ms after", 100000, 199, 0, true },
        { "200 ms after", 100000, 200, 0, false },
        { "another shape", 100000, 10, 1, false },
        { "across the counter's wrap", 0xffffff9cu, 4, 0, true },
        { "wrapped, 150 ms", 0xffffff9cu, 150, 0, true },
        { "wrapped, 250 ms", 0xffffff9cu, 250, 0, false },
    };
    for (const auto& c : cases)
    {
        host.now = c.start;
        // Two flips open the window but bring the points back, 0.25 to 0.75 to 0.25, so the stored
        // values are known.
        editor.performWaveAction (action::flip, false);
        editor.performWaveAction (action::flip, false);
        host.now = c.start + c.elapsed;
        host.clear();

        const float storedY = data.points[c.wave].y[0];
        const int storedType = data.points[c.wave].type[0];
        editor.parameterValueChanged (data.yIndex[c.wave][0], 0.875f);
        editor.parameterIntChanged (data.typeIndex[c.wave][0], 2);
        editor.parameterIntChanged (data.xIndex[c.wave][0], 300);
        if (c.guarded)
        {
            EXPECT_EQ (data.points[c.wave].y[0], storedY) << c.what;
            // The answers carry the stored values in the order of the three calls above: type 1 as
            // 0.25 and x 100 as 100 / 8192.
            EXPECT_EQ (host.sent, (std::vector<vn::test::SentParameter> { { data.yIndex[c.wave][0], storedY },
                                                                          { data.typeIndex[c.wave][0], storedType * 0.25f },
                                                                          { data.xIndex[c.wave][0], 100 / 8192.0f } }))
                << c.what;
        }
        else
        {
            EXPECT_EQ (data.points[c.wave].y[0], 0.875f) << c.what;
            EXPECT_EQ (data.points[c.wave].type[0], 2) << c.what;
            EXPECT_EQ (data.points[c.wave].x[0], 300) << c.what;
            EXPECT_TRUE (host.sent.empty()) << c.what;
        }
        // Wipes the host values that an unguarded case stored in its wave; the start point then
        // goes back into wave 0, the one shown.
        data.points[c.wave] = {};
        putPoints (shape(), { { 0, 100, 0.25f, 1 } });
    }
}

TEST_F (ShapeEditorTest, MouseEditsOpenNoEchoWindow)
{
    vn::ShapeMouseEditor mouse (editor, waveGeometry, false);
    vn::ShapeMouseEvent e;
    e.x = 465;
    e.y = 93;
    mouse.mouseDown (e);
    mouse.mouseUp (e);
    // The test does not move host.now after the release, so a window opened by the press or the
    // release would still be open and 17 would be refused.
    editor.parameterIntChanged (data.xIndex[0][0], 17);
    EXPECT_EQ (shape().x[0], 17);
}

// ---- Actions ------------------------------------------------------------------------------

struct ShapeActionTest : ShapeEditorTest
{
    ShapeActionTest()
    {
        // The y values include the centre, the lower limit and one close to the upper limit, so
        // scaling shows both its fixed point and its clamping. x 8000 is near enough to the end to
        // wrap when shifted coarsely.
        putPoints (shape(), { { 0, 10, 0.25f, 1 }, { 1, 8000, 0.99f, 2 }, { 2, 4096, 0.5f, 3 }, { 3, 2000, 0.0f, 3 } });
        fixture = shape();
    }

    // Runs the action on the fixture and checks that every slot was sent once, in slot order, on
    // the parameters of the given table; then reads the sampled slots through value.
    template <typename T, typename Read>
    void runTransform (int a, bool fine, const int32_t (&indices)[vn::WaveData::numWaves][vn::WaveData::numPoints],
                       const T (&expected)[5], Read value)
    {
        shape() = fixture;
        host.clear();
        editor.performWaveAction (a, fine);
        // There are 40 sends for 4 points: empty slots are changed and sent too. One value per
        // slot also means that the other two parameters are left alone.
        ASSERT_EQ (host.sent.size(), 40u);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (host.sent[(size_t) i].index, indices[0][i]) << i;
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR ((double) value (sampledSlots[k]), (double) expected[k], 2e-6)
                << a << " fine " << fine << " slot " << sampledSlots[k];
        EXPECT_EQ (pointsOf (shape()).size(), 4u);
    }

    // Slots 0-3 hold the points, 39 is empty (x 0, y 0).
    static constexpr int sampledSlots[5] = { 0, 1, 2, 3, 39 };

    WavePoints fixture;
};

TEST_F (ShapeActionTest, AmplitudeActionsMoveEveryY)
{
    // y of the sampled slots after the action.
    struct { int action; bool fine; float y[5]; } cases[] = {
        { action::flip, false, { 0.75f, 0.01f, 0.5f, 1.0f, 1.0f } },
        { action::shrinkToCentre, false, { 0.261905f, 0.966667f, 0.5f, 0.023810f, 0.023810f } },
        { action::growFromCentre, false, { 0.2375f, 1.0f, 0.5f, 0.0f, 0.0f } },
        { action::shrinkToBottom, false, { 0.238095f, 0.942857f, 0.476190f, 0.0f, 0.0f } },
        { action::shrinkToBottom, true, { 0.248509f, 0.984095f, 0.497018f, 0.0f, 0.0f } },
        { action::growFromBottom, false, { 0.2625f, 1.0f, 0.525f, 0.0f, 0.0f } },
        { action::growFromBottom, true, { 0.2515f, 0.99594f, 0.503f, 0.0f, 0.0f } },
        { action::squeezeToTop, false, { 0.285714f, 0.990476f, 0.523810f, 0.047619f, 0.047619f } },
    };
    // Coarse steps use the factor 1.05 and fine ones 1.006; shrinking divides by it. To the
    // centre, 0.5 - 0.25 / 1.05 = 0.261905; to the bottom in a fine step, 0.25 / 1.006 = 0.248509;
    // to the top, 1 - 0.75 / 1.05 = 0.285714. Results are held in 0 to 1: 0.99 * 1.05 becomes 1.
    for (const auto& c : cases)
        runTransform (c.action, c.fine, data.yIndex, c.y, [this] (int slot) { return shape().y[slot]; });
}

TEST_F (ShapeActionTest, ShiftsWrapAroundThePeriod)
{
    // The coarse step is 512 and the fine one 32, and x wraps at 8192, not at 8191: 8000 + 512 =
    // 8512 gives 320, and 10 - 512 = -502 gives 7690.
    struct { int action; bool fine; int x[5]; } cases[] = {
        { action::shiftRight, false, { 522, 320, 4608, 2512, 512 } },
        { action::shiftRight, true, { 42, 8032, 4128, 2032, 32 } },
        { action::shiftLeft, false, { 7690, 7488, 3584, 1488, 7680 } },
        { action::shiftLeft, true, { 8170, 7968, 4064, 1968, 8160 } },
    };
    for (const auto& c : cases)
        runTransform (c.action, c.fine, data.xIndex, c.x, [this] (int slot) { return shape().x[slot]; });
}

TEST_F (ShapeActionTest, MirrorReversesTheSlotsAndTheXAxis)
{
    editor.performWaveAction (action::mirror, false);
    EXPECT_EQ (pointsOf (shape()).size(), 4u);
    // Slot i goes to 39 - i and x to 8191 - x: slot 1 at 8000 becomes slot 38 at 191. y and type
    // move along unchanged.
    const FixturePoint expected[] = { { 36, 6191, 0.0f, 3 }, { 37, 4095, 0.5f, 3 }, { 38, 191, 0.99f, 2 }, { 39, 8181, 0.25f, 1 } };
    const auto points = pointsOf (shape());
    for (size_t k = 0; k < points.size(); ++k)
    {
        EXPECT_EQ (points[k].slot, expected[k].slot);
        EXPECT_EQ (points[k].x, expected[k].x);
        EXPECT_EQ (points[k].y, expected[k].y);
        EXPECT_EQ (points[k].type, expected[k].type);
    }
    EXPECT_EQ (shape().x[0], 8191);  // from the empty slot 39 at x 0
    ASSERT_EQ (host.sent.size(), 120u);
    // Since all three tables change, a slot's x, y and type are sent together before the next
    // slot.
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (host.sent[(size_t) (3 * i)].index, data.xIndex[0][i]);
        EXPECT_EQ (host.sent[(size_t) (3 * i + 1)].index, data.yIndex[0][i]);
        EXPECT_EQ (host.sent[(size_t) (3 * i + 2)].index, data.typeIndex[0][i]);
    }
}

TEST_F (ShapeActionTest, TemplatesReplaceThePoints)
{
    struct Case { int action; int firstCleared; std::vector<FixturePoint> points; };
    // firstCleared is the first slot that the action empties. Actions 21 to 25 start at 2, because
    // they put new points straight into slots 0 and 1. Positions are cut to integers: in action
    // 24, 3685 and 4505 are 45 and 55 percent of 8191.
    const Case cases[] = {
        { 9, 0, { { 0, 0, 0.0f, 3 } } },
        { 10, 0, {} },
        { 11, 0, { { 0, 0, 1.0f, 3 } } },
        { 12, 0, { { 0, 0, 0.5f, 3 }, { 1, 2048, 1.0f, 1 }, { 2, 4096, 0.5f, 3 }, { 3, 6144, 0.0f, 1 } } },
        { 13, 0, { { 0, 0, 1.0f, 3 }, { 1, 8191, 0.0f, 3 } } },
        { 14, 0, { { 0, 0, 1.0f, 3 }, { 1, 4096, 1.0f, 3 }, { 2, 4097, 0.0f, 3 }, { 3, 8191, 0.0f, 3 } } },
        { 15, 0, { { 0, 0, 1.0f, 3 }, { 1, 819, 1.0f, 3 }, { 2, 820, 0.0f, 3 }, { 3, 8191, 0.0f, 3 } } },
        { 16, 0, { { 0, 2048, 1.0f, 3 }, { 1, 6144, 0.0f, 3 } } },
        { 18, 0, { { 0, 0, 0.0f, 3 }, { 1, 8191, 0.0f, 1 } } },
        { 19, 0, { { 0, 0, 1.0f, 3 }, { 1, 0, 0.5f, 1 } } },
        { 20, 0, { { 0, 0, 0.5f, 3 } } },
        { 21, 2, { { 0, 0, 0.0f, 3 }, { 1, 8191, 1.0f, 3 } } },
        { 22, 2, { { 0, 0, 0.0f, 3 }, { 1, 8191, 0.75f, 3 }, { 2, 4095, 0.5f, 3 }, { 3, 6143, 0.7f, 1 } } },
        { 23, 2, { { 0, 0, 0.0f, 3 }, { 1, 8191, 0.7f, 3 }, { 2, 2047, 0.5f, 1 } } },
        { 24, 2, { { 0, 0, 0.0f, 3 }, { 1, 8191, 0.55f, 3 }, { 2, 3685, 0.0f, 2 }, { 3, 4505, 0.55f, 2 } } },
        { 25, 2, { { 0, 0, 0.0f, 3 }, { 1, 8191, 0.2f, 3 }, { 2, 1, 0.2f, 3 } } },
    };
    for (const auto& c : cases)
    {
        shape() = {};
        // Fills the 40 slots first, so a point that a template fails to remove shows up in the
        // count.
        for (int i = 0; i < 40; ++i)
            putPoints (shape(), { { i, 100 * i, 0.3f, 2 } });
        host.clear();
        editor.performWaveAction (c.action, false);

        const auto points = pointsOf (shape());
        ASSERT_EQ (points.size(), c.points.size()) << c.action;
        for (size_t k = 0; k < points.size(); ++k)
        {
            EXPECT_EQ (points[k].slot, c.points[k].slot) << c.action;
            EXPECT_EQ (points[k].x, c.points[k].x) << c.action << " slot " << k;
            EXPECT_EQ (points[k].y, c.points[k].y) << c.action << " slot " << k;
            EXPECT_EQ (points[k].type, c.points[k].type) << c.action << " slot " << k;
        }

        // The listed slots lose their points first, one gesture each; then x, y, type per point.
        const size_t cleared = (size_t) (40 - c.firstCleared);
        // Action 12 sends 40 + 3 * 4 = 52 values, and action 21 sends 38 + 3 * 2 = 44.
        ASSERT_EQ (host.sent.size(), cleared + 3 * c.points.size()) << c.action;
        for (size_t k = 0; k < cleared; ++k)
            EXPECT_EQ (host.sent[k], (vn::test::SentParameter { data.typeIndex[0][c.firstCleared + (int) k], 0.0f })) << c.action;
        for (size_t k = 0; k < c.points.size(); ++k)
        {
            EXPECT_EQ (host.sent[cleared + 3 * k].index, data.xIndex[0][k]);
            EXPECT_EQ (host.sent[cleared + 3 * k + 1].index, data.yIndex[0][k]);
            EXPECT_EQ (host.sent[cleared + 3 * k + 2].index, data.typeIndex[0][k]);
        }
    }
}

TEST_F (ShapeActionTest, RandomiseKeepsTheNumberOfPoints)
{
    editor.performWaveAction (action::randomise, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Randomized 4 existing points." });
    EXPECT_EQ (vn::countPoints (shape()), 4);
    // The ranges hold for the empty slots too. The type is checked for slots 0 to 3, where the
    // fixture has its points.
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_GE (shape().x[i], 0);
        EXPECT_LE (shape().x[i], 8191);
        EXPECT_GE (shape().y[i], 0.0f);
        EXPECT_LE (shape().y[i], 1.0f);
        if (i < 4)
        {
            EXPECT_GE (shape().type[i], 1);
            EXPECT_LE (shape().type[i], 3);
        }
    }

    // Three points, as in a fresh shape with a template: the count is the shape's.
    editor.setWave (1);
    // These points sit in scattered slots, so the number has to come from counting them and not
    // from the last slot in use.
    putPoints (data.points[1], { { 5, 1, 0.1f, 1 }, { 9, 2, 0.2f, 2 }, { 30, 3, 0.3f, 3 } });
    host.clear();
    editor.performWaveAction (action::randomise, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Randomized 3 existing points." });
    EXPECT_EQ (vn::countPoints (data.points[1]), 3);
}

TEST_F (ShapeActionTest, RandomiseUsesItsOwnGenerator)
{
    // An x that another slot holds already is not taken: slot 0 keeps its x.
    vn::ShapeRandom twin (12345u);
    // The twin has the seed of the fixture's editor and so predicts its first draw. Slot 7 is
    // empty, yet its x blocks that value for slot 0.
    const int firstCandidate = (int) ((float) twin.next() * 8191.0f / 32767.0f);
    shape().x[7] = firstCandidate;
    // Keeps slot 0 off the predicted value; otherwise a kept x and a newly taken one would look
    // the same.
    shape().x[0] = firstCandidate == 77 ? 78 : 77;
    const int keptX = shape().x[0];

    // The value after seeding with 99 is taken once without and once with the action in between.
    // It would differ if the action drew from the shared C generator.
    std::srand (99);
    const int expected = std::rand();
    std::srand (99);
    editor.performWaveAction (action::randomise, false);
    EXPECT_EQ (std::rand(), expected);
    EXPECT_EQ (shape().x[0], keptX);

    // The same seed gives the same shape; another seed another one.
    vn::WaveData other;
    other.assignParameterIndices (vn::test::firstPointParameter);
    // The result depends on the starting points as well as the seed, because an x already held is
    // skipped. So the two changed x values are repeated here.
    other.points[0] = fixture;
    other.points[0].x[7] = firstCandidate;
    other.points[0].x[0] = keptX;
    vn::test::RecordingShapeHost otherHost;
    vn::ShapeEditor same (other, otherHost, 12345u);
    same.performWaveAction (action::randomise, false);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (other.points[0], shape()));

    other.points[0] = fixture;
    vn::ShapeEditor different (other, otherHost, 54321u);
    different.performWaveAction (action::randomise, false);
    EXPECT_FALSE (vn::ShapeEditor::sameShape (other.points[0], shape()));
}

TEST_F (ShapeActionTest, AnActionStartedDuringAnotherIsDropped)
{
    bool nested = false;
    // onSend runs inside the action, so this tries to start a second one halfway through. The flag
    // limits it to a single try.
    host.onSend = [&]
    {
        if (! nested)
        {
            nested = true;
            EXPECT_TRUE (editor.isEditBusy());
            editor.performWaveAction (action::flip, false);
        }
    };
    editor.performWaveAction (action::flip, false);
    // A second flip would have sent another 40 values and turned y back to 0.25.
    EXPECT_EQ (host.sent.size(), 40u);
    EXPECT_FLOAT_EQ (shape().y[0], 0.75f);
    EXPECT_FALSE (editor.isEditBusy());
}

// ---- Undo and redo ------------------------------------------------------------------------

TEST_F (ShapeActionTest, UndoAndRedoWalkTheHistory)
{
    editor.performWaveAction (action::flip, false);
    const WavePoints flipped = shape();
    // The first action records the shape before and after itself. The top of the stack is thus the
    // current shape, and an undo goes to the entry below it.
    ASSERT_EQ (data.undoStacks[0].size(), 2u);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (data.undoStacks[0][0], fixture));

    host.clear();
    editor.performWaveAction (action::undo, false);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), fixture));
    // An undo sends the full shape, 40 slots times 3 values, although the flip changed just y.
    EXPECT_EQ (host.sent.size(), 120u);
    EXPECT_TRUE (host.texts.empty());

    editor.performWaveAction (action::undo, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "There is no edit to undo." });
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), fixture));

    editor.performWaveAction (action::redo, false);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), flipped));
    host.clear();
    editor.performWaveAction (action::redo, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "There is no edit to redo." });
    EXPECT_TRUE (host.sent.empty());
}

TEST_F (ShapeActionTest, ANewEditAfterUndoEmptiesTheRedoList)
{
    editor.performWaveAction (action::flip, false);
    editor.performWaveAction (action::undo, false);
    ASSERT_EQ (data.redoStacks[0].size(), 1u);
    // The undo list now holds the fixture and the shifted shape, and the flipped one can no longer
    // be reached.
    editor.performWaveAction (action::shiftRight, false);
    EXPECT_TRUE (data.redoStacks[0].empty());
    EXPECT_EQ (data.undoStacks[0].size(), 2u);
}

TEST_F (ShapeActionTest, OnlyChangedShapesAreRecorded)
{
    // Flipping twice returns to the start, which differs from the last entry: both recorded.
    editor.performWaveAction (action::flip, false);
    editor.performWaveAction (action::flip, false);
    EXPECT_EQ (data.undoStacks[0].size(), 3u);

    editor.performWaveAction (action::sine, false);
    // The second sine leaves the shape as the first made it, so it equals the last entry and adds
    // none.
    editor.performWaveAction (action::sine, false);
    EXPECT_EQ (data.undoStacks[0].size(), 4u);

    // y within 1e-6 counts as the same.
    WavePoints nearly = shape();
    nearly.y[2] += 0.0000009f;
    EXPECT_TRUE (vn::ShapeEditor::sameShape (nearly, shape()));
    // This adds to the first step, so the difference is now about 0.0000029.
    nearly.y[2] += 0.000002f;
    EXPECT_FALSE (vn::ShapeEditor::sameShape (nearly, shape()));
}

TEST_F (ShapeActionTest, AChangeFromElsewhereIsCapturedByTheNextAction)
{
    editor.performWaveAction (action::flip, false);
    editor.performWaveAction (action::undo, false);
    // Steps past the 200 ms echo window of the actions above; otherwise the host value would be
    // refused and the shape would not change.
    host.now += 1000;
    editor.parameterValueChanged (data.yIndex[0][2], 0.125f);

    host.clear();
    // Before it looks for something to redo, the action records the host's change as a new entry,
    // and that empties the redo list as an edit would.
    editor.performWaveAction (action::redo, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "There is no edit to redo." });
    ASSERT_EQ (data.undoStacks[0].size(), 2u);
    EXPECT_FLOAT_EQ (data.undoStacks[0].back().y[2], 0.125f);

    editor.performWaveAction (action::undo, false);
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), fixture));
}

TEST_F (ShapeActionTest, HistoryIsUnlimitedAndKeptPerShape)
{
    // The 101 entries are the start shape and one per shift. A fine shift moves x by 32, so
    // neighbouring entries differ and none is left out.
    for (int i = 0; i < 100; ++i)
        editor.performWaveAction (action::shiftRight, true);
    EXPECT_EQ (data.undoStacks[0].size(), 101u);
    for (int i = 0; i < 100; ++i)
        editor.performWaveAction (action::undo, false);
    // An undo that found no entry would have left a status text.
    EXPECT_TRUE (host.textsOf (ids::statusText).empty());
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), fixture));
    EXPECT_EQ (data.redoStacks[0].size(), 100u);

    editor.setWave (4);
    // Wave 4 has no history, so the undo reports that and leaves the lists of wave 0 alone.
    editor.performWaveAction (action::undo, false);
    EXPECT_EQ (host.textsOf (ids::statusText).size(), 1u);
    EXPECT_EQ (data.redoStacks[0].size(), 100u);

    editor.clearUndoHistory();
    for (int w = 0; w < vn::WaveData::numWaves; ++w)
    {
        EXPECT_TRUE (data.undoStacks[w].empty());
        EXPECT_TRUE (data.redoStacks[w].empty());
    }
}

// ---- Copy and paste -----------------------------------------------------------------------

TEST_F (ShapeActionTest, AWaveIsCopiedAndPastedToTheShownShape)
{
    editor.performWaveAction (action::paste, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "There is no copied waveform to paste from buffer." });
    EXPECT_TRUE (vn::ShapeEditor::sameShape (shape(), fixture));

    host.clear();
    editor.performWaveAction (action::copy, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Copied waveform to buffer." });
    EXPECT_TRUE (data.hasWaveformClipboard);
    EXPECT_EQ (data.undoStacks[0].size(), 1u);  // from the paste only: copying takes no snapshot
    EXPECT_TRUE (host.sent.empty());

    editor.setWave (6);
    host.clear();
    editor.performWaveAction (action::paste, false);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Pasted waveform from buffer." });
    EXPECT_TRUE (vn::ShapeEditor::sameShape (data.points[6], fixture));
    EXPECT_EQ (host.sent.size(), 120u);
    // The paste records the empty shape that was there and the pasted one, so it can be undone.
    EXPECT_EQ (data.undoStacks[6].size(), 2u);
}

TEST_F (ShapeActionTest, AWholeEnvelopeIsCopiedAndPasted)
{
    editor.pasteEnvelope (1);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "There is no copied envelope to paste from buffer." });

    // Envelope e uses the waves from 10 + 3 * e: envelope 0 has 10 to 12 and envelope 2 has 16 to
    // 18. The segments get different points, so a paste in the wrong order would be noticed.
    for (int s = 0; s < 3; ++s)
        putPoints (data.points[10 + s], { { 0, 0, 0.1f * (float) (s + 1), 3 }, { 1, 1000 * (s + 1), 0.5f, 1 } });
    host.clear();
    editor.copyEnvelope (0);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Copied envelope to buffer." });

    // Pasting opens no echo window, not even for the shape shown.
    editor.setWave (16);
    host.clear();
    editor.pasteEnvelope (2);
    EXPECT_EQ (host.textsOf (ids::statusText), std::vector<juce::String> { "Pasted envelope from buffer." });
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_TRUE (vn::ShapeEditor::sameShape (data.points[16 + s], data.points[10 + s])) << s;
        // Unlike the paste of a single wave, an envelope paste leaves no undo entries.
        EXPECT_TRUE (data.undoStacks[16 + s].empty());
    }
    ASSERT_EQ (host.sent.size(), 360u);
    EXPECT_EQ (host.sent.front().index, data.xIndex[16][0]);
    EXPECT_EQ (host.sent.back().index, data.typeIndex[18][39]);

    editor.parameterValueChanged (data.yIndex[16][1], 0.75f);
    EXPECT_EQ (data.points[16].y[1], 0.75f);
}

// ---- Envelope layout ----------------------------------------------------------------------

TEST (EnvelopeLayout, SegmentsShareNinetyPercentOfTheWidthByTheirTimes)
{
    // 90 percent of 930 is 837. The numbers fit weights that are the fourth power of the times,
    // with decay halved: at 1, 1, 1 the attack gets 837 / 2.5 = 334.8 and the decay 167.4, both
    // cut to integers. An attack of 0.01 comes to almost nothing and is raised to 1 pixel. If the
    // times are 0 throughout, the segments share the width evenly.
    struct { const char* what; int zoom; float a, d, l; int offset; int widths[3]; } cases[] = {
        { "all times 0", 0, 0.0f, 0.0f, 0.0f, 0, { 279, 279, 279 } },
        { "all times 1", 0, 1.0f, 1.0f, 1.0f, 0, { 334, 167, 334 } },
        { "tiny attack", 0, 0.01f, 1.0f, 1.0f, 0, { 1, 279, 558 } },
        { "only decay", 0, 0.0f, 0.5f, 0.0f, 0, { 1, 837, 1 } },
        { "attack zoom", 1, 0.2f, 0.3f, 0.4f, 0, { 890, 890, 890 } },
        { "decay zoom", 2, 0.2f, 0.3f, 0.4f, -870, { 890, 890, 890 } },
        { "loop zoom", 3, 0.2f, 0.3f, 0.4f, -1760, { 890, 890, 890 } },
    };
    for (const auto& c : cases)
    {
        // A zoomed segment is 890 wide whatever the times. The offset puts decay and loop 20
        // pixels from the left edge, 890 - 870 and 1780 - 1760, while the attack starts at 0.
        const auto layout = vn::EnvelopeLayout::compute (930, c.zoom, c.a, c.d, c.l);
        EXPECT_EQ (layout.offset, c.offset) << c.what;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (layout.widths[s], c.widths[s]) << c.what << " segment " << s;
    }
}

TEST (EnvelopeLayout, TheReleaseTailNeverOverflows)
{
    // The tail uses the scale of the segments: 334.8 pixels for a release of 1 at times of 1. At
    // times of 0.1 it is 10000 times longer, 3348000, and at 0.001 it would be about 3.3e14, which
    // does not fit an int and is held at INT_MAX. With segment times of 0 there is no scale, and
    // 10000 is expected.
    struct { const char* what; float a, d, l, r; int length; } cases[] = {
        { "all segment times 0", 0.0f, 0.0f, 0.0f, 0.5f, 10000 },
        { "release as long as attack", 1.0f, 1.0f, 1.0f, 1.0f, 334 },
        { "release 0", 1.0f, 1.0f, 1.0f, 0.0f, 0 },
        { "extreme short segments", 0.001f, 0.001f, 0.001f, 1.0f, INT_MAX },
        { "short segments in range", 0.1f, 0.1f, 0.1f, 1.0f, 3348000 },
    };
    // The tolerance is relative, because a float cannot hold the long lengths to the pixel. For
    // lengths up to 10000 it is at most 0.1 and still demands the exact number.
    for (const auto& c : cases)
        EXPECT_NEAR ((double) vn::EnvelopeLayout::tailLength (930, c.a, c.d, c.l, c.r), (double) c.length,
                     c.length / 1e5)
            << c.what;

    // The level falls to 2^-14 over the tail; a zero-length tail ends at once; an endless one stays.
    for (int n : { 1, 334, 10000 })
        EXPECT_NEAR (std::pow ((double) vn::EnvelopeLayout::tailFactor (n), n), 1.0 / 16384.0, 1e-7) << n;
    EXPECT_EQ (vn::EnvelopeLayout::tailFactor (0), 0.0f);
    // The factor per pixel is 2^(-14 / n). For INT_MAX it is so close to 1 that a float may round
    // it to exactly 1, so the upper check allows equality.
    const float endless = vn::EnvelopeLayout::tailFactor (INT_MAX);
    EXPECT_GT (endless, 0.99f);
    EXPECT_LE (endless, 1.0f);
}
} // namespace
