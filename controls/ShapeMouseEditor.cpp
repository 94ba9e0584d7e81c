/*
 * Turns presses, moves and releases into point edits on the shown shape. A press finds a point or
 * fills an empty slot and may start a drag; later moves then go through mouseMove to drag, which
 * writes x and y through the ShapeEditor until the release ends it. The dragging flag decides what
 * an event means, while hoverWave and hoverPoint name the point being edited.
 */
#include "controls/ShapeMouseEditor.h"

#include "controls/NumberText.h"
#include "core/EventIds.h"

#include <algorithm>
#include <cmath>

namespace vn
{
ShapeMouseEditor::ShapeMouseEditor (ShapeEditor& shapeEditor, const ShapeGeometry& shapeGeometry, bool pinned) noexcept
    : geometry (shapeGeometry), firstPointPinned (pinned), editor (shapeEditor), host (shapeEditor.getHost())
{
}

void ShapeMouseEditor::mouseDown (const ShapeMouseEvent& e)
{
    previousPressPlain = lastPressPlain;
    if ((e.left && e.ctrl) || e.right)
    {
        lastPressPlain = false;
        alternatePress (e);
    }
    else if (e.left)
    {
        lastPressPlain = true;
        plainPress (e);
    }
    else
    {
        lastPressPlain = false;
    }
}

void ShapeMouseEditor::mouseDoubleClick (const ShapeMouseEvent& e)
{
    // A right or Ctrl press has already run alternatePress itself, so running it again here would
    // advance the type a step too far.
    if (previousPressPlain && lastPressPlain)
        alternatePress (e);
}

void ShapeMouseEditor::plainPress (const ShapeMouseEvent& e)
{
    if (dragging)
        return;
    const int wave = editor.getWaveIndex();
    hoverWave = wave;
    // Taken before any change, so undo can return to the shape as it was; mouseUp takes the
    // matching one afterwards, which adds nothing if the shape is still equal.
    editor.pushUndoSnapshot (wave);
    hoverPoint = geometry.findPointAt (shape (wave), e.x, e.y);
    if (hoverPoint >= 0)
    {
        dragging = true;
        host.repaintShape();
    }
    else if (geometry.isInsideArea (e.x))
    {
        createPoint (wave, e.x, e.y, 1);
    }
    // Does nothing when the press neither hit nor created a point, because dragging is then still
    // false.
    startDrag (e);
}

void ShapeMouseEditor::alternatePress (const ShapeMouseEvent& e)
{
    if (dragging)
        return;
    const int wave = editor.getWaveIndex();
    hoverWave = wave;
    hoverPoint = geometry.findPointAt (shape (wave), e.x, e.y);
    if (hoverPoint < 0)
    {
        if (geometry.isInsideArea (e.x))
        {
            editor.pushUndoSnapshot (wave);
            createPoint (wave, e.x, e.y, 3);
            startDrag (e);
        }
        return;
    }

    // A pinned first point keeps its type, so this path cannot delete it.
    if (firstPointPinned && hoverPoint == 0)
        return;
    editor.pushUndoSnapshot (wave);
    const int type = shape (wave).type[hoverPoint];
    editor.setPointType (wave, hoverPoint, type >= 3 ? 0 : type + 1);
    dragging = false;
}

void ShapeMouseEditor::createPoint (int wave, int px, int py, int type)
{
    const auto& types = shape (wave).type;
    // The first slot of type 0 is reused; when there is none, find returns the end and slot equals
    // maxPoints.
    const int slot = (int) (std::find (std::begin (types), std::end (types), 0) - std::begin (types));
    if (slot >= maxPoints)
    {
        host.postText (eventids::statusText, "Unable to create new point. Maximum number of points has been reached. Only "
                                                 + juce::String (maxPoints) + " points per wave can be created.");
        return;
    }

    dragging = true;
    hoverPoint = slot;
    // Callers have checked isInsideArea, so x falls in 0 to 8191 without a clamp. The type goes
    // last, so the slot counts as a point only once its position is in place.
    editor.setPointX (wave, slot, geometry.xOfColumn (px));
    editor.setPointY (wave, slot, geometry.yOfRow (py));
    editor.setPointType (wave, slot, type);
    host.repaintShape();
}

void ShapeMouseEditor::startDrag (const ShapeMouseEvent& e)
{
    if (! dragging)
        return;
    // The component's origin on the screen: x 120 at screen x 620 gives 500. The pointer is later
    // placed by adding component pixels to it.
    screenOriginX = e.screenX - e.x;
    screenOriginY = e.screenY - e.y;
    moveHold = 0;
    host.hideCursor();
    lastMouseX = e.x;
    lastMouseY = e.y;
}

void ShapeMouseEditor::mouseMove (const ShapeMouseEvent& e)
{
    if (dragging)
    {
        drag (e);
        return;
    }

    const int wave = editor.getWaveIndex();
    const int point = geometry.findPointAt (shape (wave), e.x, e.y);
    // The shape is compared too, since the same slot number in another shape is a different point.
    if (point != hoverPoint || wave != hoverWave)
    {
        hoverWave = wave;
        hoverPoint = point;
        host.repaintShape();
    }
}

void ShapeMouseEditor::drag (const ShapeMouseEvent& e)
{
    const int mx = geometry.marginX;
    const int my = geometry.marginY;
    const int px = std::clamp (e.x, mx - edgeTolerance, geometry.width - mx + edgeTolerance);
    const int py = std::clamp (e.y, my - 1, geometry.height - my + 1);
    if (px != e.x || py != e.y)
        host.setCursorScreenPosition (screenOriginX + px, screenOriginY + py);

    // After a jump over a neighbour, held moves edit nothing. With a hold of 4, three moves are
    // dropped and the fourth puts the pointer on the point and is dropped as well.
    if (moveHold > 0)
    {
        if (moveHold == 1)
            putCursorOnPoint();
        --moveHold;
        return;
    }

    // The shape and slot come from the press, so the drag stays on its point even if the editor
    // shows another shape meanwhile.
    const int wave = hoverWave;
    const int slot = hoverPoint;
    const auto& points = shape (wave);

    int x = points.x[slot];
    if (! (firstPointPinned && slot == 0) && px != lastMouseX)
    {
        x = draggedX (wave, px, e.shift);
        editor.setPointX (wave, slot, x);
    }

    float y = points.y[slot];
    if (py != lastMouseY)
    {
        y = geometry.yOfRow (py);
        // Shift bypasses both grids, and the note grid wins over the snap grid. Steps round down:
        // y 0.58 becomes 13/24 on the note grid and 11/20 on the snap grid.
        if (! e.shift)
        {
            if (flag (WaveData::noteGridFlag))
                y = (float) (int) (y * 24.0f) / 24.0f;
            else if (flag (WaveData::snapToGridFlag))
                y = (float) (int) (y * 20.0f) / 20.0f;
        }
        editor.setPointY (wave, slot, y);
    }

    readoutX = (float) x / (float) ShapeGeometry::xRange;
    readoutY = y;
    readoutVisible = true;
    lastMouseX = e.x;
    lastMouseY = e.y;
    host.repaintShape();
}

int ShapeMouseEditor::draggedX (int wave, int px, bool shift)
{
    const auto& points = shape (wave);
    const int slot = hoverPoint;

    if (flag (WaveData::snapToGridFlag) && ! shift)
    {
        const int n = flag (WaveData::tripletGridFlag) ? 48 : 64;
        const float position = (float) (px - geometry.marginX) / (float) geometry.areaWidth();
        // In an area 640 wide, offset 105 lands on step 10 of 64, x 1280, or step 7 of 48, x 1194.
        // The last step gives 8192, hence the clamp. Neighbours are not checked on this path.
        const int x = ((int) (position * (float) n) * ShapeGeometry::xRange) / n;
        return std::clamp (x, 0, ShapeGeometry::maxX);
    }

    const int right = nextPointRight (points, slot);
    if (right >= 0 && geometry.columnOf (points.x[right]) < (float) px)
    {
        // With a neighbour at x 4096 the point stops at 4095, or jumps to 4097 once the mouse is
        // over 10 pixels past it. A neighbour at 8191 leaves no room beyond, so it is never
        // jumped.
        if ((float) px > geometry.columnOf (points.x[right]) + (float) edgeTolerance && points.x[right] != ShapeGeometry::maxX)
        {
            moveHold = rightCrossHold;
            return points.x[right] + 1;
        }
        return points.x[right] - 1;
    }

    const int left = nextPointLeft (points, slot);
    if (left >= 0 && geometry.columnOf (points.x[left]) > (float) px)
    {
        if ((float) px < geometry.columnOf (points.x[left]) - (float) edgeTolerance && points.x[left] != 0)
        {
            moveHold = leftCrossHold;
            return points.x[left] - 1;
        }
        return points.x[left] + 1;
    }

    return std::clamp (geometry.xOfColumn (px), 0, ShapeGeometry::maxX);
}

void ShapeMouseEditor::mouseUp (const ShapeMouseEvent&)
{
    // Only startDrag hides the cursor, so without a drag there is nothing to restore.
    if (! dragging)
        return;
    host.restoreCursor();
    editor.pushUndoSnapshot (hoverWave);
    putCursorOnPoint();
    readoutVisible = false;
    host.repaintShape();
    host.postText (eventids::clearInfoText, {});
    dragging = false;
}

void ShapeMouseEditor::mouseExit()
{
    // A drag must keep hoverPoint when the pointer leaves, because it is the slot index that drag
    // reads and writes.
    if (dragging || hoverPoint == -1)
        return;
    hoverPoint = -1;
    host.repaintShape();
}

void ShapeMouseEditor::putCursorOnPoint()
{
    const auto& points = shape (hoverWave);
    host.setCursorScreenPosition (screenOriginX + geometry.handleColumnOf (points.x[hoverPoint]),
                                  screenOriginY + (int) geometry.rowOf (points.y[hoverPoint]));
}

juce::String ShapeMouseEditor::readoutText (float readoutMin, float readoutMax) const
{
    // Dividing and multiplying by 8,192, a power of two, is exact in float, so the cast gives back
    // the stored x. For y, 0.75 in a range of -1 to 1 reads 0.5.
    return "x: " + juce::String ((int) (readoutX * (float) ShapeGeometry::xRange)) + ", y: "
           + decimalText (readoutMin + (readoutMax - readoutMin) * readoutY, 2);
}
} // namespace vn
