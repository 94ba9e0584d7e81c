/*
 * Converts between stored point values and editor pixels, and searches a shape's slots for points.
 * Slots whose type is 0 or less count as empty in the searches and in the count.
 */
#include "controls/ShapeGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace vn
{
float ShapeGeometry::columnOf (int x) const noexcept
{
    return (float) areaWidth() * (float) x / (float) xRange + (float) marginX;
}

// The added 0.01 keeps a column that float arithmetic leaves just below a whole number from being
// cut to the pixel before it.
int ShapeGeometry::handleColumnOf (int x) const noexcept { return (int) (columnOf (x) + 0.01f); }

float ShapeGeometry::rowOf (float y) const noexcept
{
    return (float) areaHeight() * (1.0f - y) + (float) marginY;
}

int ShapeGeometry::xOfColumn (int px) const noexcept
{
    const int area = areaWidth();
    return area > 0 ? ((px - marginX) * xRange) / area : 0;
}

float ShapeGeometry::yOfRow (int py) const noexcept
{
    const int area = areaHeight();
    if (area <= 0)
        return 0.0f;
    // With height 187 and marginY 7 the area is 173 rows: row 7 gives 1, row 180 gives 0, and rows
    // beyond are clamped.
    return std::clamp ((float) (marginY - py) / (float) area + 1.0f, 0.0f, 1.0f);
}

bool ShapeGeometry::isInsideArea (int px) const noexcept { return px >= marginX && px < width - marginX; }

int ShapeGeometry::findPointAt (const WavePoints& shape, int px, int py) const noexcept
{
    int best = -1;
    int bestDistance = INT_MAX;
    for (int i = 0; i < WavePoints::numPoints; ++i)
    {
        if (shape.type[i] <= 0)
            continue;
        const int dx = (int) columnOf (shape.x[i]) - px;
        const int dy = (int) rowOf (shape.y[i]) - py;
        // Distances are cut to whole pixels: offsets 5 and 3 give 5.83, cut to 5, a hit. Offsets
        // (3, 1) and (3, 2) both give 3, a tie the lower slot wins.
        const int distance = (int) std::sqrt ((double) (dx * dx + dy * dy));
        if (distance < hitRadius && distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int ShapeGeometry::nextZoomMargin (int marginX, int width) noexcept
{
    switch (marginX)
    {
        case 0: return width / 3;
        case 72: return 0;
        case 144: return 72;
        // The width / 3 margin has no case of its own and gets to 144 here, as does any other
        // unlisted value.
        default: return 144;
    }
}

namespace
{
    // direction +1 looks right, -1 left.
    int nearestNeighbour (const WavePoints& shape, int slot, int direction) noexcept
    {
        int best = -1;
        int bestDifference = INT_MAX;
        for (int i = 0; i < WavePoints::numPoints; ++i)
        {
            if (i == slot || shape.type[i] <= 0)
                continue;
            // The factor turns the wanted side positive: from x 4000 with direction -1, a point at
            // 3000 gives 1000 and one at 5000 gives -1000, which is skipped.
            const int difference = (shape.x[i] - shape.x[slot]) * direction;
            if (difference > 0 && difference < bestDifference)
            {
                best = i;
                bestDifference = difference;
            }
        }
        return best;
    }
} // namespace

int nextPointRight (const WavePoints& shape, int slot) noexcept { return nearestNeighbour (shape, slot, 1); }
int nextPointLeft (const WavePoints& shape, int slot) noexcept { return nearestNeighbour (shape, slot, -1); }

int countPoints (const WavePoints& shape) noexcept
{
    return (int) std::count_if (std::begin (shape.type), std::end (shape.type), [] (int32_t t) { return t > 0; });
}
} // namespace vn
