/*
 * Moves a notice's root node from entering through showing and leaving to hidden, one step per
 * update call. goNotify fits the text into the label, copies the base position and scale from
 * mInBehavior and starts the entry; from then on _applyTransitionBehavior poses the root from the
 * behaviour's curves at mTimer. goToNextState picks the following state and prepares the timer for
 * it. The layout must be loaded, the label found and the behaviours set before goNotify is called,
 * since it reads them all.
 */
#include "Screens/Notifications/Notification.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Math/AABB.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

// Without curves the length stays 0, which for an out behaviour tells goToNextState and update
// that there is no out transition. Curves ending at 0.3 and 0.8 give 0.8.
void Notification::NotificationTransitionBehavior::calcTransitionLength()
{
    mLength = 0.0f;
    const Torvane::SharedPtr<Torvane::Curve>* curves[] = {&mPosXCurve,   &mPosYCurve,   &mAngleCurve,
                                                           &mScaleXCurve, &mScaleYCurve, &mSixthCurve};
    for (const Torvane::SharedPtr<Torvane::Curve>* curve : curves)
        if (*curve)
            mLength = std::max(mLength, (*curve)->getLastTime());
}

Notification::Notification() : mWidgetMgr(this, Torvane::ScreenCoord::sScreenSize) {}

Notification::~Notification() = default;

void Notification::buildUI(const std::string& layoutPath)
{
    mLayoutPath = layoutPath;
    // A rebuild replaces the widgets; loading over them would stack a second set.
    mWidgetMgr.clearAndDestroyAllWidgets();
    // The old label was one of the widgets just destroyed.
    mLabel = nullptr;
    Torvane::WidgetHelper::loadWidgetsXML(
        layoutPath, &mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Notification>(this, &Notification::_finishedLoadingWidgets)));
}

// After a failed load mLabel stays null and widgetsLoaded is not called, so goNotify returns
// without leaving the current state.
void Notification::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok)
        return;
    Torvane::Node* root = mWidgetMgr.getRoot();
    // Two nodes are the root and a single widget. The cast gives null if that widget is not a
    // label.
    if (Torvane::PCSNode::getTreeSize(root) == 2)
        mLabel = dynamic_cast<Torvane::Widget_Label*>(root->getFirstChild());
    widgetsLoaded();
}

void Notification::widgetsLoaded() {}

void Notification::reloadWidgets()
{
    Torvane::Logger::printf("TORVANE", Torvane::Logger::SEVERITY_DEBUG, "Reloading Widgets: %s\n",
                            mLayoutPath.c_str());
    buildUI(mLayoutPath);
}

void Notification::reloadFonts()
{
    mWidgetMgr.reloadFonts();
}

void Notification::draw(Torvane::SpriteBatch& batch)
{
    mWidgetMgr.drawAll(batch);
}

void Notification::touchDown(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr.touchDown(fingerId, position);
}

void Notification::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    mWidgetMgr.touchMoved(fingerId, position, previousPosition);
}

void Notification::touchUp(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr.touchUp(fingerId, position);
}

void Notification::setFittedText(const std::string& text)
{
    if (!mLabel)
        return;
    Torvane::BitmapFont* font = mLabel->mFont;
    if (font && font->getLineHeight() > 0.0f) {
        const Torvane::Vector2 scale = mLabel->getWorldScale();
        const Torvane::Vector2 box(mLabel->mBaseSize.x * scale.x - mLabel->mPaddingLeft - mLabel->mPaddingRight,
                                   mLabel->mBaseSize.y * scale.y - mLabel->mPaddingTop - mLabel->mPaddingBottom);
        const float width = Torvane::ScreenCoord::sScreenSize.x;
        // The target height is divided by the font's line height to give a scale, then reduced on
        // narrow screens. At width 576 wide is 0.5, so Japanese text gets 0.65 of the 42 target
        // and other languages 0.9; from 768 up the factors are 0.8 and 1.
        float wanted = (width >= 384.0f ? 42.0f : 20.0f) / font->getLineHeight();
        const float wide = std::clamp((width - 384.0f) / 384.0f, 0.0f, 1.0f);
        wanted *= Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE ? wide * 0.3f + 0.5f
                                                                                       : wide * 0.2f + 0.8f;
        // Never smaller than text may show from the start: the lines break first.
        wanted = std::max(wanted, Torvane::LabelFit::smallestScale(*font));
        // Starts at the wanted scale and is handed to fit beside it; what it holds afterwards
        // becomes both the base and the current text scale.
        float fitted = wanted;
        const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, text, wanted, box);
        mLabel->setText(wrapped);
        mLabel->mBaseTextScale = fitted;
        mLabel->mTextScale = fitted;
        mLabel->_setTextTopLeft();
    } else {
        // With no font, or a line height of zero, no scale can be worked out, so the text goes in
        // unwrapped.
        mLabel->setText(text);
    }
}

void Notification::goNotify(const std::string& text, float duration)
{
    if (!mLabel)
        return;
    setFittedText(text);

    mDuration = duration;
    // The base scale matters only to a behaviour with a scale curve; without one the root's scale
    // is not touched. The out transition works from these same base values.
    mBaseScale = mInBehavior.mScale;
    mBasePosition = mInBehavior.mPosition;
    mWidgetMgr.getRoot()->setLocalPosition(mBasePosition);
    mState = NS_ENTERING;
}

// The position is set after the two-argument call because that call puts the in transition's own
// position into mBasePosition.
void Notification::goNotify(const std::string& text, float duration, Torvane::Vector2 position)
{
    goNotify(text, duration);
    mBasePosition = position;
    mWidgetMgr.getRoot()->setLocalPosition(position);
}

// The order is spelled out here because the enum values do not follow it: NS_LEAVING is 1 and
// NS_SHOWING is 2. A hidden notice stays hidden.
void Notification::goToNextState()
{
    switch (mState) {
    case NS_ENTERING:
        mState = NS_SHOWING;
        mTimer = 0.0f;
        break;
    case NS_SHOWING:
        mState = NS_LEAVING;
        // Without an out transition the in transition replays from its end.
        mTimer = mOutBehavior.mLength == 0.0f ? mInBehavior.mLength : 0.0f;
        break;
    case NS_LEAVING:
        mState = NS_HIDDEN;
        mTimer = 0.0f;
        break;
    default:
        break;
    }
}

// Position curves are measured in layout sizes and added to the base together with mOffset: base y
// 600, offset 20, height 80 and a curve value of -1 give 540. An axis without a curve goes back to
// its plain base, without the offset.
void Notification::_applyTransitionBehavior(const NotificationTransitionBehavior& behavior, int sign)
{
    const Torvane::AABB area = mWidgetMgr.getBoundingArea();
    const float width = area.Max.x - area.Min.x;
    const float height = area.Max.y - area.Min.y;
    const float s = static_cast<float>(sign);
    Torvane::Node* root = mWidgetMgr.getRoot();

    Torvane::Vector2 position = mBasePosition;
    if (behavior.mPosXCurve)
        position.x = mBasePosition.x + mOffset.x + width * s * behavior.mPosXCurve->evaluate(mTimer);
    if (behavior.mPosYCurve)
        position.y = mBasePosition.y + mOffset.y + height * s * behavior.mPosYCurve->evaluate(mTimer);
    root->setLocalPosition(position);

    if (behavior.mAngleCurve)
        root->setLocalAngle(behavior.mAngleCurve->evaluate(mTimer) * s);

    // A negative sign mirrors the factor around 1, so 1.2 becomes 0.8.
    auto factor = [&](const Torvane::SharedPtr<Torvane::Curve>& curve) {
        const float c = curve->evaluate(mTimer);
        return sign >= 0 ? c : 2.0f - c;
    };
    if (behavior.mScaleXCurve || behavior.mScaleYCurve) {
        // An axis without a curve keeps its base component.
        const float x = behavior.mScaleXCurve ? mBaseScale.x * factor(behavior.mScaleXCurve) : mBaseScale.x;
        const float y = behavior.mScaleYCurve ? mBaseScale.y * factor(behavior.mScaleYCurve) : mBaseScale.y;
        root->setLocalScale(Torvane::Vector2(x, y));
    }
}

int Notification::update(float dt)
{
    mWidgetMgr.update(dt);
    switch (mState) {
    case NS_ENTERING:
        // The pose is applied before the length is checked, so the curves are also evaluated at or
        // past their last key before showing begins.
        _applyTransitionBehavior(mInBehavior, 1);
        if (mTimer >= mInBehavior.mLength)
            goToNextState();
        else
            mTimer += dt;
        break;
    case NS_SHOWING: {
        mTimer += dt;
        const Torvane::AABB area = mWidgetMgr.getBoundingArea();
        // Recomputed every frame so that the notice follows changes of mOffset and of its own
        // height. With base y 650, offset 36 and height 100 it stands at 586.
        mWidgetMgr.getRoot()->setLocalPosition(
            Torvane::Vector2(mBasePosition.x, mBasePosition.y + mOffset.y - (area.Max.y - area.Min.y)));
        // A negative duration skips the check, so the notice stays until goToNextState is called
        // from elsewhere.
        if (mDuration >= 0.0f && mTimer > mDuration)
            goToNextState();
        break;
    }
    case NS_LEAVING:
        if (mOutBehavior.mLength != 0.0f) {
            if (mTimer >= mOutBehavior.mLength) {
                goToNextState();
            } else {
                _applyTransitionBehavior(mOutBehavior, 1);
                mTimer += dt;
            }
        } else if (mTimer > 0.0f) {
            // The in transition runs backwards: goToNextState set the timer to its length, and
            // each frame takes dt off until it reaches 0 and the notice is hidden.
            _applyTransitionBehavior(mInBehavior, 1);
            mTimer -= dt;
        } else {
            goToNextState();
        }
        break;
    default:
        break;
    }
    return mState;
}

} // namespace Rururuvo
