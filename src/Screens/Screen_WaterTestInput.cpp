/*
 * Hands stacking, touch and focus events on to VLScreen unchanged, and lets regained-top,
 * back-key, accelerometer and widget events pass without effect. The one state it writes is
 * mBannerHeight, taken from an incoming message.
 */
#include "Screens/Screen_WaterTest.h"

#include "Host/HostMessageIds.h"

namespace Rururuvo {

void Screen_WaterTest::beingStacked()
{
    VLScreen::beingStacked();
}

void Screen_WaterTest::regainedTop() {}

void Screen_WaterTest::touchDown(int fingerId, Torvane::Vector2 position)
{
    VLScreen::touchDown(fingerId, position);
}

void Screen_WaterTest::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    VLScreen::touchMoved(fingerId, position, previousPosition);
}

void Screen_WaterTest::touchUp(int fingerId, Torvane::Vector2 position)
{
    VLScreen::touchUp(fingerId, position);
}

void Screen_WaterTest::backKeyPressed() {}

void Screen_WaterTest::accelerometerChanged(float x, float y, float z)
{
    (void)x;
    (void)y;
    (void)z;
}

void Screen_WaterTest::handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event)
{
    VLScreen::handleFocus(widget, event);
}

void Screen_WaterTest::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget)
{
    (void)widgetId;
    (void)ret;
    (void)widget;
}

// The camera fit needs the banner allowance, so its answer is taken here
// already; the other messages come with the screen's input handling.
bool Screen_WaterTest::messageRx(const Torvane::Message& message)
{
    if (message.mID == MID_ReportBannerHeight) {
        // A report without a "height" property leaves the earlier mBannerHeight in place; an
        // integer 50 is stored as 50.0f.
        if (const Torvane::Property* height = message.mProperties.getValueForKey("height"))
            mBannerHeight = static_cast<float>(height->asInt());
        // The result is false here as well, so the sender cannot tell from it that the height was
        // taken.
        return false;
    }
    return false;
}

} // namespace Rururuvo
