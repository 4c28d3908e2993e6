#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <string>

namespace Torvane {
class SpriteBatch;
class Widget_Label;
} // namespace Torvane

namespace Rururuvo {

// A slide-in notice presenter with a widget layout of its own (not a
// screen). It enters, shows and leaves through curve-driven transitions of
// its root node and reports through update() when it is hidden again. The
// notification centre owns presenters by type name, hands them texts,
// drives, draws and touches them, and writes mOffset every frame.
class Notification : public Torvane::WidgetManagerEventHandler {
public:
    // The states update() reports.
    enum State : int {
        NS_ENTERING = 0,
        NS_LEAVING = 1,
        NS_SHOWING = 2,
        NS_HIDDEN = 3,
    };

    // One transition: optional curves over time, and its length. Absent
    // curves leave their quantity alone.
    struct NotificationTransitionBehavior {
        // In layout widths.
        Torvane::SharedPtr<Torvane::Curve> mPosXCurve;
        // In layout heights.
        Torvane::SharedPtr<Torvane::Curve> mPosYCurve;
        Torvane::SharedPtr<Torvane::Curve> mAngleCurve;
        // Factors on the base scale.
        Torvane::SharedPtr<Torvane::Curve> mScaleXCurve;
        Torvane::SharedPtr<Torvane::Curve> mScaleYCurve;
        // Counts towards the length only.
        Torvane::SharedPtr<Torvane::Curve> mSixthCurve;
        Torvane::Vector2 mPosition;
        Torvane::Vector2 mScale;
        Torvane::Color mColor1 = Torvane::Color(0, 0, 0, 255);
        Torvane::Color mColor2 = Torvane::Color(0, 0, 0, 255);
        float mLength = 0.0f;

        // The transition lasts until the last key of its longest curve.
        void calcTransitionLength();
    };

    Notification();
    ~Notification() override;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Advances one frame; returns the state after the step.
    virtual int update(float dt);
    // The centre has started the batch and set the projection.
    virtual void draw(Torvane::SpriteBatch& batch);
    // A negative duration shows the text until goToNextState().
    virtual void goNotify(const std::string& text, float duration);
    virtual void goNotify(const std::string& text, float duration, Torvane::Vector2 position);
    virtual void goToNextState();
    virtual void reloadFonts();
    virtual void reloadWidgets();
    virtual void touchDown(int fingerId, Torvane::Vector2 position);
    virtual void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition);
    virtual void touchUp(int fingerId, Torvane::Vector2 position);
    // Called once the layout has loaded.
    virtual void widgetsLoaded();

    void buildUI(const std::string& layoutPath);
    // The label shows the text wrapped and sized to stay inside it.
    void setFittedText(const std::string& text);
    void _finishedLoadingWidgets(void* result);
    // sign -1 mirrors the transition.
    void _applyTransitionBehavior(const NotificationTransitionBehavior& behavior, int sign);

    Torvane::WidgetManager mWidgetMgr;
    // Not owned; a one-widget layout finds it itself, larger ones get it from their creator.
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
