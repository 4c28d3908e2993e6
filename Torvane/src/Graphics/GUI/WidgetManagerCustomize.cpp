/*
 * Lets fingers drag customizable widgets around while the manager is in customize mode.
 * updateCustomize captures the widget under a new finger and remembers the grab offset, then moves
 * that widget on later updates through _snapWidget, which pulls it to the edges of its bounds.
 * _jiggle sets the random draw offset used until the first drag.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

void WidgetManager::updateCustomize()
{
    for (auto& entry : mFingers) {
        FingerInfo* finger = entry.second;
        if (finger->state == FS_MOVED && finger->capturedWidget) {
            Widget* widget = finger->capturedWidget;
            const auto grab = mGrabOffsets.find(widget);
            // A capture made by normal input may have no grab offset; such a finger drags nothing.
            if (grab == mGrabOffsets.end())
                continue;
            const AABB bounds =
                widget->mCustomizeBounds.Valid ? widget->mCustomizeBounds : AABB(Vector2(0.0f, 0.0f), mScreenSize);
            widget->setLocalPosition(_snapWidget(widget, finger->curPosition - grab->second, bounds));
            mCustomizeDragged = true;
        } else if (finger->state == FS_NEW) {
            for (Widget* widget : _depthFirstWidgets()) {
                if (!widget->mCustomizable || !widget->mVisible || !_contains(widget, finger->curPosition))
                    continue;
                finger->capturedWidget = widget;
                // touchMoved leaves a new finger new, so without this change the drag would never
                // start. A finger that hits nothing stays new and is tried again next update.
                finger->state = FS_RESTING;
                mGrabOffsets[widget] = finger->curPosition - widget->getLocalPosition();
                mCustomizeDragged = true;
                break;
            }
        }
    }
}

// With bounds from 0 to 320 and a width of 60, the margin is 34: a target of 40 snaps to 34, while
// 50 stays.
Vector2 WidgetManager::_snapWidget(Widget* widget, Vector2 target, AABB bounds)
{
    Vector2 position = target;
    const Vector2 size = widget->getSize();
    const float marginX = widget->mSnapCentre ? 0.0f : size.x * 0.5f + 4.0f;
    const float marginY = widget->mSnapCentre ? 0.0f : size.y * 0.5f + 4.0f;
    // Distances count in whole points truncated toward zero, so anything
    // closer than 13 points snaps.
    const auto near = [](float distance) { return std::fabs(distance) < 13.0f; };

    if (near(target.x - (bounds.Min.x + marginX)))
        position.x = bounds.Min.x + marginX;
    else if (near(target.x - (bounds.Max.x - marginX)))
        position.x = bounds.Max.x - marginX;
    if (near(target.y - (bounds.Min.y + marginY)))
        position.y = bounds.Min.y + marginY;
    else if (near(target.y - (bounds.Max.y - marginY)))
        position.y = bounds.Max.y - marginY;

    position.x = std::min(std::max(position.x, bounds.Min.x), bounds.Max.x);
    position.y = std::min(std::max(position.y, bounds.Min.y), bounds.Max.y);
    return position;
}

void WidgetManager::_jiggle(Widget* widget)
{
    // A bitwise AND, not a remainder: the jiggle takes only these few sizes.
    const float magnitude = static_cast<float>(Random::next() & 100) * 0.01f;
    // Runs from 0 to about 6.22 radians, just short of a full turn.
    const float angle = static_cast<float>(Random::next() % 100) * 0.06283186f;
    widget->mDrawOffset = Vector2(-std::sin(angle) * magnitude, std::cos(angle) * magnitude);
}

} // namespace Torvane
