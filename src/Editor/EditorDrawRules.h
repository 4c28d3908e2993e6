#pragma once

#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <array>
#include <vector>

namespace Rururuvo {

// Geometry and colours of what the editor draws over the level: link
// lines, arrow heads and selection outlines.
namespace EditorDrawRules {

constexpr float kLineWidth = 0.4f;
constexpr float kArrowStroke = 4.0f;

// One quad of the line texture.
struct LineQuad {
    Torvane::Vector2 centre;
    float angle;
    Torvane::Vector2 size;
};

// A line from a to b, 0.4 units thick.
LineQuad line(const Torvane::Vector2& a, const Torvane::Vector2& b);

// The two strokes of the V that points at `to` along the link from `from`.
std::array<LineQuad, 2> arrowHead(const Torvane::Vector2& from, const Torvane::Vector2& to);

// The line colour of connection `index` of a Y-switch: red top, blue left,
// green right.
Torvane::Color bandColor(int index, int firstLeft, int firstRight);

// The arrow colour at a Y-switch receiver by the port fed: red top, blue
// left, green right (any other value red).
Torvane::Color portColor(int port);

// A selected object's outline: its first group's colour (groups cycle
// through the colours), or by platinum type when it is in no group.
Torvane::Color highlightColor(int firstGroupIndex, const std::vector<Torvane::Color>& groupColors, int platinumType);

// Whether an object of this platinum type shows in the editor's view
// (0 all, 1 normal, 2 platinum).
bool passesPlatinumFilter(int view, int platinumType);

} // namespace EditorDrawRules

} // namespace Rururuvo
