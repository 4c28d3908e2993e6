/*
 * Gives notification tests a curve builder, a fixture with the real notification content, and two
 * ways to measure a presenter's layout. The fixture copies layouts and curves from the content
 * directory into the in-memory files and resets the shared settings and notification centre around
 * each test.
 */
#pragma once

#include "support/ScreenContentFixture.h"

#include "Game/GameSettings.h"
#include "Math/Curve.h"
#include "Math/CurveKey.h"
#include "Math/LinearCurve.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationSingleton.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace ScreensTest {

// A curve through the given (time, value) keys, straight between them.
inline Torvane::SharedPtr<Torvane::Curve> linearCurve(std::initializer_list<std::pair<float, float>> keys)
{
    // The returned shared pointer takes over this allocation.
    auto* curve = new Torvane::LinearCurve();
    for (const auto& key : keys) {
        Torvane::CurveKey k;
        k.position = key.first;
        k.value = key.second;
        curve->addCurveKey(k);
    }
    return Torvane::SharedPtr<Torvane::Curve>(curve);
}

// The presenters' layouts and curves from the content tree, a fresh
// notification centre and fresh game settings.
class NotificationContentTest : public ScreenContentTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the file store filled below belongs to it.
        ScreenContentTest::SetUp();
        for (const char* name :
             {"/Data/Notifications/Standard_Notification.xml", "/Data/Notifications/HD_Assets_notification.xml",
              "/Data/Notifications/IAP_Tolvek_Popup_Notification.xml",
              "/Data/Notifications/IAP_Mystery_Popup_Notification.xml", "/Data/SN_PerformanceTest.xml",
              "/Curves/Notifications/SlideInBottomPosY.xml", "/Curves/zero_to_one_with_bounce.xml",
              "/Curves/ease_out.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, readFile(std::string(CONTENT_DIR) + name));
        // Both resets clear static state that would otherwise carry over from an earlier test.
        Rururuvo::GameSettings::resetState();
        Rururuvo::NotificationSingleton::reset();
    }

    void TearDown() override
    {
        // Undoes SetUp() in reverse, with the base fixture last.
        Rururuvo::NotificationSingleton::reset();
        Rururuvo::GameSettings::resetState();
        ScreenContentTest::TearDown();
    }

    static Torvane::Vector2 rootPosition(Rururuvo::Notification& presenter)
    {
        return presenter.mWidgetMgr.getRoot()->getLocalPosition();
    }

    // Measures the vertical extent, the unit in which the y curves move a notice.
    static float layoutHeight(Rururuvo::Notification& presenter)
    {
        const Torvane::AABB area = presenter.mWidgetMgr.getBoundingArea();
        return area.Max.y - area.Min.y;
    }
};

} // namespace ScreensTest
