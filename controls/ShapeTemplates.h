#pragma once

#include <cstdint>

namespace vn
{
struct ShapeTemplatePoint
{
    int32_t x;
    float y;
    int32_t type;
};

// A template shape: the slots from firstClearedSlot on lose their points, then the template's
// points go into slots 0, 1, ... in order.
struct ShapeTemplate
{
    int action;
    int firstClearedSlot;
    int numPoints;
    ShapeTemplatePoint points[4];
};

// The template of a shape editor action, or null when the action is no template.
const ShapeTemplate* findShapeTemplate (int action) noexcept;
} // namespace vn
