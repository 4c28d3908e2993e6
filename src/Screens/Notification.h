#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Math/Curve.h"
#include "Math/ScreenCoord.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <algorithm>
#include <string>

namespace Torvane {
class SpriteBatch;
class Widget_Label;
} // namespace Torvane

namespace Rururuvo {

// A slide-in notice presenter with a widget layout of its own. The
// notification centre owns presenters by type name and drives them only
// through the operations below; the presenter kinds implement them.
class Notification : public Torvane::WidgetManagerEventHandler {
public:
    // The states update() reports.
    enum State : int {
        NS_ENTERING = 0,
        NS_LEAVING = 1,
        NS_SHOWING = 2,
        NS_HIDDEN = 3,
    };

    // One slide transition: optional curves over time, and its length.
    struct NotificationTransitionBehavior {
        Torvane::SharedPtr<Torvane::Curve> mPosXCurve;
        Torvane::SharedPtr<Torvane::Curve> mPosYCurve;
        Torvane::SharedPtr<Torvane::Curve> mAngleCurve;
        Torvane::SharedPtr<Torvane::Curve> mScaleXCurve;
        Torvane::SharedPtr<Torvane::Curve> mScaleYCurve;
        Torvane::SharedPtr<Torvane::Curve> mSixthCurve;
        Torvane::Vector2 mPosition;
        Torvane::Vector2 mScale;
        Torvane::Color mColor1 = Torvane::Color(0, 0, 0, 255);
        Torvane::Color mColor2 = Torvane::Color(0, 0, 0, 255);
        float mLength = 0.0f;

        // The transition lasts until the last key of its longest curve.
        void calcTransitionLength()
        {
            mLength = 0.0f;
            const Torvane::SharedPtr<Torvane::Curve>* curves[] = {&mPosXCurve,   &mPosYCurve,   &mAngleCurve,
                                                                   &mScaleXCurve, &mScaleYCurve, &mSixthCurve};
            for (const Torvane::SharedPtr<Torvane::Curve>* curve : curves)
                if (*curve && (*curve)->getNumKeys() > 0)
                    mLength = std::max(mLength, (*curve)->getLastTime());
        }
    };

    Notification() : mWidgetMgr(this, Torvane::ScreenCoord::sScreenSize) {}
    ~Notification() override = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Returns the state after the step.
    virtual int update(float dt) = 0;
    virtual void draw(Torvane::SpriteBatch& batch) = 0;
    // A negative duration shows the text until it is dismissed.
    virtual void goNotify(const std::string& text, float duration) = 0;
    virtual void goNotify(const std::string& text, float duration, Torvane::Vector2 position) = 0;
    virtual void goToNextState() = 0;
    virtual void reloadFonts() = 0;
    virtual void reloadWidgets() = 0;
    virtual void touchDown(int fingerId, Torvane::Vector2 position) = 0;
    virtual void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) = 0;
    virtual void touchUp(int fingerId, Torvane::Vector2 position) = 0;
    virtual void widgetsLoaded() = 0;

    Torvane::WidgetManager mWidgetMgr;
    Torvane::Widget_Label* mLabel = nullptr;
    Torvane::Color mColor1 = Torvane::Color(0, 0, 0, 255);
    Torvane::Color mColor2 = Torvane::Color(0, 0, 0, 255);
    NotificationTransitionBehavior mInBehavior;
    NotificationTransitionBehavior mOutBehavior;
    Torvane::Vector2 mBaseScale;
    Torvane::Vector2 mBasePosition;
    float mTimer = 0.0f;
    float mDuration = 0.0f;
    int mState = NS_HIDDEN;
    Torvane::Vector2 mOffset;
    std::string mLayoutPath;
};

} // namespace Rururuvo
