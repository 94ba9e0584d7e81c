#pragma once

#include "controls/ShapeEditor.h"
#include "controls/ShapeGeometry.h"

#include <juce_core/juce_core.h>

namespace vn
{
// One mouse event as the shape editor reads it: the position in the component and on the screen,
// the buttons and the modifiers of the event.
struct ShapeMouseEvent
{
    int x = 0;
    int y = 0;
    int screenX = 0;
    int screenY = 0;
    bool left = true;
    bool right = false;
    bool ctrl = false;
    bool shift = false;
};

/*  The mouse editing of a shape editor: a plain press picks or creates a point (type 1) and drags
    it, a right or Ctrl press creates a corner point (type 3) or advances a point's type
    1 -> 2 -> 3 -> deleted, a double click advances the type once.

    While dragging, the pointer is hidden and kept within edgeTolerance pixels of the drawing
    area; without snapping a point stops one step before its neighbours and jumps over one only
    when the mouse is more than edgeTolerance pixels beyond it (the mouse is then ignored for a
    few moves while the pointer is put back onto the point). Mouse edits open no echo window.
*/
class ShapeMouseEditor
{
public:
    static constexpr int edgeTolerance = 10;
    static constexpr int rightCrossHold = 4;
    static constexpr int leftCrossHold = 20;
    static constexpr int maxPoints = WavePoints::numPoints;

    ShapeMouseEditor (ShapeEditor& editor, const ShapeGeometry& geometry, bool firstPointPinned) noexcept;

    void mouseDown (const ShapeMouseEvent& e);
    void mouseDoubleClick (const ShapeMouseEvent& e);
    // Also the body of mouseDrag.
    void mouseMove (const ShapeMouseEvent& e);
    void mouseUp (const ShapeMouseEvent& e);
    void mouseExit();

    // "x: 1234, y: 0.56": the dragged point, its y shown in the range readoutMin..readoutMax.
    juce::String readoutText (float readoutMin, float readoutMax) const;

    ShapeGeometry geometry;
    const bool firstPointPinned;

    int getHoverWave() const noexcept { return hoverWave; }
    int getHoverPoint() const noexcept { return hoverPoint; }
    bool isDragging() const noexcept { return dragging; }
    bool isReadoutVisible() const noexcept { return readoutVisible; }
    float getReadoutX() const noexcept { return readoutX; }
    float getReadoutY() const noexcept { return readoutY; }

private:
    void plainPress (const ShapeMouseEvent& e);
    void alternatePress (const ShapeMouseEvent& e);
    void createPoint (int wave, int px, int py, int type);
    void startDrag (const ShapeMouseEvent& e);
    void drag (const ShapeMouseEvent& e);
    int draggedX (int wave, int px, bool shift);
    void putCursorOnPoint();
    WavePoints& shape (int wave) const noexcept { return editor.getWaveData().points[wave]; }
    bool flag (int index) const noexcept { return editor.getWaveData().viewFlags[index]; }

    ShapeEditor& editor;
    ShapeEditHost& host;
    bool previousPressPlain = false;
    bool lastPressPlain = false;
    bool readoutVisible = false;
    float readoutX = 0.0f;
    float readoutY = 0.0f;
    bool dragging = false;
    int hoverWave = 0;
    int hoverPoint = -1;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int moveHold = 0;
    int screenOriginX = 0;
    int screenOriginY = 0;
};
} // namespace vn
