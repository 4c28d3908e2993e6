/*
 * Works out quads for link lines and arrow heads, and picks colours and visibility for editor
 * objects. The functions share no state and depend only on their arguments.
 */
#include "Editor/EditorDrawRules.h"

#include "Editor/EditorLinkRules.h"

#include <cmath>

namespace Rururuvo {

namespace EditorDrawRules {

namespace {

// The strokes open back along the link, 155 degrees off it.
constexpr float kArrowCos = -0.90630776f;
constexpr float kArrowSin = 0.42261833f;
constexpr float kMinDirectionLength = 1e-08f;

Torvane::Vector2 stroke(const Torvane::Vector2& d, float sine)
{
    // Turns d by 155 degrees, to one side or the other by the sign of sine. A link of no length is
    // left unscaled, as it has no direction to normalise.
    Torvane::Vector2 u(d.x * kArrowCos - d.y * sine, d.x * sine + d.y * kArrowCos);
    if (u.length() > kMinDirectionLength)
        u.normalise();
    return u;
}

} // namespace

LineQuad line(const Torvane::Vector2& a, const Torvane::Vector2& b)
{
    const Torvane::Vector2 d = b - a;
    // From (0,0) to (6,8) the centre is (3,4) and the size 10 by 0.4.
    return LineQuad{(a + b) * 0.5f, std::atan2(d.y, d.x), Torvane::Vector2(d.length(), kLineWidth)};
}

std::array<LineQuad, 2> arrowHead(const Torvane::Vector2& from, const Torvane::Vector2& to)
{
    const Torvane::Vector2 d = to - from;
    std::array<LineQuad, 2> strokes;
    const float sines[2] = {kArrowSin, -kArrowSin};
    for (int i = 0; i < 2; ++i) {
        const Torvane::Vector2 u = stroke(d, sines[i]);
        // The centre lies half a stroke back, so one end touches `to`: a link from (0,0) to (10,0)
        // puts it near (8.19, 0.85).
        strokes[static_cast<size_t>(i)] =
            LineQuad{to + u * (kArrowStroke / 2.0f), std::atan2(u.y, u.x), Torvane::Vector2(kArrowStroke, kLineWidth)};
    }
    return strokes;
}

Torvane::Color bandColor(int index, int firstLeft, int firstRight)
{
    switch (EditorLinkRules::bandOf(index, EditorLinkRules::Bands{firstLeft, firstRight})) {
    case EditorLinkRules::BAND_TOP:
        return Torvane::Color::Red;
    case EditorLinkRules::BAND_LEFT:
        return Torvane::Color::Blue;
    default:
        return Torvane::Color::Green;
    }
}

Torvane::Color portColor(int port)
{
    if (port == 1)
        return Torvane::Color::Blue;
    if (port == 2)
        return Torvane::Color::Green;
    return Torvane::Color::Red;
}

Torvane::Color highlightColor(int firstGroupIndex, const std::vector<Torvane::Color>& groupColors, int platinumType)
{
    // With three colours, group 4 takes colour 1.
    if (firstGroupIndex >= 0 && !groupColors.empty())
        return groupColors[static_cast<size_t>(firstGroupIndex) % groupColors.size()];
    if (platinumType == 2)
        return Torvane::Color::Magenta;
    if (platinumType == 1)
        return Torvane::Color::Yellow;
    return Torvane::Color::Green;
}

bool passesPlatinumFilter(int view, int platinumType)
{
    // The type is read as bits: 3 shows in both filtered views, 0 only in view 0.
    return view == 0 || (view == 1 && (platinumType & 1) != 0) || (view == 2 && (platinumType & 2) != 0);
}

} // namespace EditorDrawRules

} // namespace Rururuvo
