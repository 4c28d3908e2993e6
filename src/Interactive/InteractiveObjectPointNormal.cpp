/*
 * Finds the normal at a shape's vertex from its two adjoining edges, each reduced to unit length
 * so that a long edge weighs no more than a short one.
 */
#include "Interactive/InteractiveObject.h"

namespace Rururuvo {

Torvane::Vector2 InteractiveObject::getShapePointNormal(unsigned int shape, unsigned int vertex) const
{
    if (shape >= mGlobalShapes.size() || vertex >= mGlobalShapes[shape].size())
        return Torvane::Vector2();
    const Polygon& polygon = mGlobalShapes[shape];
    const size_t n = polygon.size();
    const Torvane::Vector2& previous = polygon[vertex == 0 ? n - 1 : vertex - 1];
    const Torvane::Vector2& current = polygon[vertex];
    const Torvane::Vector2& next = polygon[(vertex + 1) % n];
    auto unit = [](const Torvane::Vector2& v) {
        const float length = v.length();
        return length > MIN_LENGTH ? v / length : v;
    };
    // Edge directions (1, 0) and (0, 1) give about (0.71, 0.71), turned into (-0.71, 0.71).
    const Torvane::Vector2 u = unit(unit(current - previous) + unit(next - current));
    return Torvane::Vector2(-u.y, u.x);
}

} // namespace Rururuvo
