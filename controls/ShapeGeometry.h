#pragma once

#include "synth/WaveData.h"

namespace vn
{
/*  Where a shape's points lie in the pixels of a shape editor: the drawing area is the component
    less marginX columns at each side and marginY rows at the top and bottom; x 0 to 8,192 spans
    its width, y 1 its top row and y 0 its bottom row.
*/
struct ShapeGeometry
{
    static constexpr int maxX = 8191;
    static constexpr int xRange = 8192;
    static constexpr int defaultHeight = 187;
    static constexpr int defaultMarginY = 7;
    static constexpr int hitRadius = 6;

    int width = 0;
    int height = defaultHeight;
    int marginX = 0;
    int marginY = defaultMarginY;

    int areaWidth() const noexcept { return width - 2 * marginX; }
    int areaHeight() const noexcept { return height - 2 * marginY; }

    float columnOf (int x) const noexcept;
    // The column a handle is drawn at.
    int handleColumnOf (int x) const noexcept;
    float rowOf (float y) const noexcept;
    // Truncating; may lie outside 0..8191 for a column outside the drawing area.
    int xOfColumn (int px) const noexcept;
    // Clamped to 0..1.
    float yOfRow (int py) const noexcept;
    // A new point can be placed at this column.
    bool isInsideArea (int px) const noexcept;

    // The slot whose point lies nearest to the pixel, closer than hitRadius; the lower slot on a
    // tie; -1 when none does.
    int findPointAt (const WavePoints& shape, int px, int py) const noexcept;

    // The margin the zoom button gives after this one: 72 -> 0 -> width / 3 -> 144 -> 72.
    static int nextZoomMargin (int marginX, int width) noexcept;
};

// The point nearest to the right (left) of a slot's point, among the other points; the lower slot
// on a tie; -1 when there is none. Points at the same x are neither.
int nextPointRight (const WavePoints& shape, int slot) noexcept;
int nextPointLeft (const WavePoints& shape, int slot) noexcept;

// The number of slots holding a point.
int countPoints (const WavePoints& shape) noexcept;
} // namespace vn
