/*
 * Holds the fixed shapes as a table searched by action number. Each row gives the action, the
 * first slot to clear, the number of valid points and the points themselves. Points are listed in
 * slot order, not by x: action 22 has x 8191 in slot 1 and 4095 in slot 2. Rows 21 to 25 clear
 * from slot 2 only, but each has at least two points, so slots 0 and 1 are overwritten.
 */
#include "controls/ShapeTemplates.h"

namespace vn
{
namespace
{
    // The x values of 22-25 are fractions of 8,191: 4095 = 8191 / 2, 6143 = 8191 * 0.75,
    // 2047 = 8191 / 4, 3685 = 8191 * 0.45, 4505 = 8191 * 0.55.
    constexpr ShapeTemplate templates[] = {
        { 9, 0, 1, { { 0, 0.0f, 3 } } },                                                        // flat at the bottom
        { 11, 0, 1, { { 0, 1.0f, 3 } } },                                                       // flat at the top
        { 12, 0, 4, { { 0, 0.5f, 3 }, { 2048, 1.0f, 1 }, { 4096, 0.5f, 3 }, { 6144, 0.0f, 1 } } }, // sine
        { 13, 0, 2, { { 0, 1.0f, 3 }, { 8191, 0.0f, 3 } } },                                    // saw
        { 14, 0, 4, { { 0, 1.0f, 3 }, { 4096, 1.0f, 3 }, { 4097, 0.0f, 3 }, { 8191, 0.0f, 3 } } }, // square
        { 15, 0, 4, { { 0, 1.0f, 3 }, { 819, 1.0f, 3 }, { 820, 0.0f, 3 }, { 8191, 0.0f, 3 } } },   // pulse
        { 16, 0, 2, { { 2048, 1.0f, 3 }, { 6144, 0.0f, 3 } } },                                 // triangle
        { 18, 0, 2, { { 0, 0.0f, 3 }, { 8191, 0.0f, 1 } } },                                    // exponential attack
        { 19, 0, 2, { { 0, 1.0f, 3 }, { 0, 0.5f, 1 } } },                                       // exponential decay
        { 20, 0, 1, { { 0, 0.5f, 3 } } },                                                       // flat at the middle
        { 21, 2, 2, { { 0, 0.0f, 3 }, { 8191, 1.0f, 3 } } },                                    // rising ramp
        { 22, 2, 4, { { 0, 0.0f, 3 }, { 8191, 0.75f, 3 }, { 4095, 0.5f, 3 }, { 6143, 0.7f, 1 } } },
        { 23, 2, 3, { { 0, 0.0f, 3 }, { 8191, 0.7f, 3 }, { 2047, 0.5f, 1 } } },
        { 24, 2, 4, { { 0, 0.0f, 3 }, { 8191, 0.55f, 3 }, { 3685, 0.0f, 2 }, { 4505, 0.55f, 2 } } },
        { 25, 2, 3, { { 0, 0.0f, 3 }, { 8191, 0.2f, 3 }, { 1, 0.2f, 3 } } },
    };
} // namespace

// Returns a pointer into the static table, valid for the whole run and not to be freed. Actions
// without a row, such as flip, give null, so callers must check.
const ShapeTemplate* findShapeTemplate (int action) noexcept
{
    for (const auto& t : templates)
        if (t.action == action)
            return &t;
    return nullptr;
}
} // namespace vn
