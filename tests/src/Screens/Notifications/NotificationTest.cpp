/*
 * Checks how a notice moves through its states, how its curves become a position, angle and scale,
 * how its text is sized, and what the factory and the notification centre build and show. The
 * earlier tests set up presenters directly, step them with update() and read the pose of the
 * layout's root node. buildStandard() builds the layout, then assigns the curve, then computes the
 * transition length, because the state changes depend on that length. The last two tests go
 * through NotificationPresenter and the shared NotificationSingleton, using the real layouts and
 * curves that the fixture loads.
 */
#include "src/Screens/Notifications/NotificationTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/IAPNotification.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Rururuvo::Notification;
using Rururuvo::NotificationPresenter;
using Rururuvo::NotificationSingleton;
using ScreensTest::linearCurve;
using Torvane::Vector2;

namespace {

// An eighth of a second is exact in binary, so repeated steps land exactly on 0.25 and 0.5 and the
// tests can probe the limits themselves.
const float kStep = 0.125f;

class NotificationTest : public ScreensTest::NotificationContentTest {
protected:
    // The one-label layout, sliding up by one layout height over 0.5 s from (160, 500).
    void buildStandard(Notification& presenter)
    {
        presenter.buildUI("/Data/Notifications/Standard_Notification.xml");
        // Curve values count in layout heights, so -1 moves the notice up by its own height
        // whatever the layout's size.
        presenter.mInBehavior.mPosYCurve = linearCurve({{0.0f, 0.0f}, {0.5f, -1.0f}});
        presenter.mInBehavior.mPosition = Vector2(160.0f, 500.0f);
        // Has to follow the curve assignment: the length comes from the curve's keys, here 0.5 s.
        presenter.mInBehavior.calcTransitionLength();
        // The two offsets differ from each other and from zero, so a swapped or wrongly applied
        // axis shows in the results.
        presenter.mOffset = Vector2(7.0f, 11.0f);
    }
};

TEST_F(NotificationTest, TheStatesFollowTheTransitionsWithAndWithoutAnOutTransition)
{
    // Both runs share the entering and showing phases and part only at leaving: with an out curve
    // that curve plays, without one the in curve runs backwards.
    for (bool withOut : {false, true}) {
        SCOPED_TRACE(withOut ? "with an out transition" : "without an out transition");
        Notification presenter;
        buildStandard(presenter);
        ASSERT_NE(presenter.mLabel, nullptr) << "a one-widget layout names its own label";
        if (withOut) {
            presenter.mOutBehavior.mPosYCurve = linearCurve({{0.0f, 0.0f}, {0.25f, 1.0f}});
            presenter.mOutBehavior.calcTransitionLength();
        }
        const float h = layoutHeight(presenter);
        ASSERT_GT(h, 0.0f);
        // The centre's offset moves the curve-driven y; x has no curve and stays at its base.
        auto enteringY = [&](float t) { return 500.0f + 11.0f - h * t / 0.5f; };
        // At the end of the in curve the value is -1, which leaves the notice one layout height
        // above 511.
        const float showingY = 500.0f + 11.0f - h;

        presenter.goNotify("ab", 0.25f);
        EXPECT_EQ(presenter.mState, Notification::NS_ENTERING);
        // Notifying places the root at the plain base position; the offset of 11 first counts when
        // an update applies the curve.
        EXPECT_EQ(rootPosition(presenter), Vector2(160.0f, 500.0f));

        // Each update poses the notice at the time held before the step, so the four steps show 0,
        // 0.125, 0.25 and 0.375 s while the timer itself reaches 0.5.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(presenter.update(kStep), Notification::NS_ENTERING) << i;
            EXPECT_NEAR(rootPosition(presenter).y, enteringY(i * kStep), 1e-4f) << i;
            EXPECT_FLOAT_EQ(rootPosition(presenter).x, 160.0f);
        }
        // The fifth update finds the timer at the full 0.5 s, changes the state and restarts the
        // timer for the showing phase.
        EXPECT_EQ(presenter.update(kStep), Notification::NS_SHOWING) << "the in length is reached";
        EXPECT_FLOAT_EQ(presenter.mTimer, 0.0f);

        EXPECT_EQ(presenter.update(kStep), Notification::NS_SHOWING);
        EXPECT_NEAR(rootPosition(presenter).y, showingY, 1e-4f);
        EXPECT_FLOAT_EQ(rootPosition(presenter).x, 160.0f);
        EXPECT_EQ(presenter.update(kStep), Notification::NS_SHOWING) << "0.25 s is not yet over 0.25 s";
        EXPECT_EQ(presenter.update(kStep), Notification::NS_LEAVING);
        // The timer's start tells the two ways of leaving apart: the out curve counts up from 0,
        // the reversed in curve counts down from its full length of 0.5.
        EXPECT_FLOAT_EQ(presenter.mTimer, withOut ? 0.0f : 0.5f);

        if (withOut) {
            // The out curve is measured from the base and offset, not from where the notice was
            // showing, so its first frame is at 511 and the next at 511 plus half the height.
            for (float t : {0.0f, kStep}) {
                EXPECT_EQ(presenter.update(kStep), Notification::NS_LEAVING);
                EXPECT_NEAR(rootPosition(presenter).y, 511.0f + h * t / 0.25f, 1e-4f) << t;
            }
        } else {
            // Counting down gives one frame each at 0.5, 0.375, 0.25 and 0.125 s; the update after
            // those finds the time used up and hides the notice.
            for (float t : {0.5f, 0.375f, 0.25f, 0.125f}) {
                EXPECT_EQ(presenter.update(kStep), Notification::NS_LEAVING);
                EXPECT_NEAR(rootPosition(presenter).y, enteringY(t), 1e-4f) << "the in transition runs back at " << t;
            }
        }
        EXPECT_EQ(presenter.update(kStep), Notification::NS_HIDDEN);
        EXPECT_FLOAT_EQ(presenter.mTimer, 0.0f);
        // Hidden is the end of the cycle: asking for the next state does not start it again, only
        // a new goNotify() does.
        presenter.goToNextState();
        EXPECT_EQ(presenter.mState, Notification::NS_HIDDEN) << "a hidden presenter stays hidden";
    }
}

TEST_F(NotificationTest, DurationsDecideWhenTheShowingStateEnds)
{
    Notification held;
    buildStandard(held);
    held.goNotify("ab", -1.0f);
    // 200 steps of 0.125 s make 25 s, far beyond the half second of entering, so the notice would
    // have left if a negative duration ran out.
    for (int i = 0; i < 200; ++i)
        held.update(kStep);
    EXPECT_EQ(held.mState, Notification::NS_SHOWING) << "a negative duration waits to be dismissed";
    held.goToNextState();
    EXPECT_EQ(held.mState, Notification::NS_LEAVING);

    Notification instant;
    buildStandard(instant);
    instant.goNotify("ab", 0.0f);
    // Ends because the in transition has a finite length of 0.5 s; the update after the loop is
    // the first one made in the showing state.
    while (instant.mState == Notification::NS_ENTERING)
        instant.update(kStep);
    EXPECT_EQ(instant.update(kStep), Notification::NS_LEAVING) << "duration 0 ends on the first showing frame";

    Notification unlabelled;
    unlabelled.buildUI("/Data/Notifications/HD_Assets_notification.xml");
    EXPECT_EQ(unlabelled.mLabel, nullptr) << "a larger layout gets its label from its creator";
    unlabelled.mInBehavior.mPosition = Vector2(160.0f, 500.0f);
    // Without a label there is nowhere to put the text, so the request is dropped: the state stays
    // hidden and the root is not moved to the position set above.
    unlabelled.goNotify("ab", 2.0f);
    EXPECT_EQ(unlabelled.mState, Notification::NS_HIDDEN);
    EXPECT_EQ(rootPosition(unlabelled), Vector2());
}

// Applies one behaviour at a fixed time, without going through the states, to pin the arithmetic
// of each curve and of the reversed sign.
TEST_F(NotificationTest, MirroredCurvesAndSingleScaleCurves)
{
    struct Case {
        const char* name;
        bool posX, angle, scaleX, scaleY;
        // -1 mirrors the curve's part only. For x the offset of 7 is still added, giving 107 -
        // w/4; the angle turns from 0.25 to -0.25.
        int sign;
        Vector2 position;
        float angleValue;
        // A scale curve multiplies the base scale of (2, 3): 0.25 gives (0.5, 0.75). Mirroring
        // reflects the value around 1, so 0.25 becomes 1.75 and gives (3.5, 5.25). With a curve on
        // one axis the other axis takes its base scale; with none, the root's scale is left alone.
        Vector2 scale;
    };
    Notification presenter;
    buildStandard(presenter);
    const Torvane::AABB area = presenter.mWidgetMgr.getBoundingArea();
    // Horizontal curve values count in layout widths, as the vertical ones count in heights.
    const float w = area.Max.x - area.Min.x;
    presenter.mBasePosition = Vector2(100.0f, 200.0f);
    presenter.mBaseScale = Vector2(2.0f, 3.0f);
    presenter.mTimer = 0.5f;
    // Every curve reads 0.25 at 0.5 s.
    const Case cases[] = {
        {"x forwards", true, false, false, false, 1, Vector2(107.0f + w * 0.25f, 200.0f), 0.0f, Vector2(1, 1)},
        {"x mirrored", true, false, false, false, -1, Vector2(107.0f - w * 0.25f, 200.0f), 0.0f, Vector2(1, 1)},
        {"angle mirrored", false, true, false, false, -1, Vector2(100.0f, 200.0f), -0.25f, Vector2(1, 1)},
        {"both scales", false, false, true, true, 1, Vector2(100.0f, 200.0f), 0.0f, Vector2(0.5f, 0.75f)},
        {"both scales mirrored", false, false, true, true, -1, Vector2(100.0f, 200.0f), 0.0f, Vector2(3.5f, 5.25f)},
        {"x scale only", false, false, true, false, 1, Vector2(100.0f, 200.0f), 0.0f, Vector2(0.5f, 3.0f)},
        {"y scale only", false, false, false, true, 1, Vector2(100.0f, 200.0f), 0.0f, Vector2(2.0f, 0.75f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Torvane::Node* root = presenter.mWidgetMgr.getRoot();
        // The cases share one root, and a behaviour without an angle or scale curve does not write
        // those values, so the pose of the case before would otherwise carry over.
        root->setLocalAngle(0.0f);
        root->setLocalScale(Vector2(1.0f, 1.0f));
        // A new behaviour for each case starts without curves, so only the ones chosen below take
        // part.
        Notification::NotificationTransitionBehavior behavior;
        const auto quarter = linearCurve({{0.0f, 0.0f}, {2.0f, 1.0f}});
        if (c.posX)
            behavior.mPosXCurve = quarter;
        if (c.angle)
            behavior.mAngleCurve = quarter;
        if (c.scaleX)
            behavior.mScaleXCurve = quarter;
        if (c.scaleY)
            behavior.mScaleYCurve = quarter;
        presenter._applyTransitionBehavior(behavior, c.sign);
        EXPECT_NEAR(root->getLocalPosition().x, c.position.x, 1e-4f);
        EXPECT_NEAR(root->getLocalPosition().y, c.position.y, 1e-4f);
        EXPECT_FLOAT_EQ(root->getLocalAngle(), c.angleValue);
        EXPECT_FLOAT_EQ(root->getLocalScale().x, c.scale.x);
        EXPECT_FLOAT_EQ(root->getLocalScale().y, c.scale.y);
    }
}

// The scale is a target height divided by the font's line height, times a factor for the language.
// At width 320 in English that is 20 / 10 * 0.8 = 1.6; at 768 in Japanese it is 42 / 10 * 0.8 =
// 3.36.
TEST_F(NotificationTest, TheTextScaleFollowsTheScreenWidthAndTheLanguage)
{
    // A single label is enough for buildUI() to pick it as the presenter's label.
    files->add("/Data/OneLabel.xml", R"(<Widgets texturePath="/">
  <Widget type="WT_LABEL" id="1" pos="0 0 0 0" size="0 0 300 200" font="normal"/>
</Widgets>)");
    const float lineHeight = 10.0f;
    struct Case {
        float width;
        Torvane::Language language;
        float scale;
    };
    const Case cases[] = {
        {320.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 20.0f / lineHeight * 0.8f},
        {320.0f, Torvane::LANGUAGE_JAPANESE, 20.0f / lineHeight * 0.5f},
        {384.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 42.0f / lineHeight * 0.8f},
        {384.0f, Torvane::LANGUAGE_JAPANESE, 42.0f / lineHeight * 0.5f},
        {768.0f, Torvane::LANGUAGE_ENGLISH_NTSC, 42.0f / lineHeight * 1.0f},
        {768.0f, Torvane::LANGUAGE_JAPANESE, 42.0f / lineHeight * 0.8f},
        {1024.0f, Torvane::LANGUAGE_GERMAN, 42.0f / lineHeight * 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " language " + std::to_string(c.language));
        // Screen size and language are global and are set before the presenter is built and
        // notified, so both steps see the case's values.
        Torvane::ScreenCoord::sScreenSize = Vector2(c.width, 480.0f);
        Torvane::TextManager::mCurrentLanguage = c.language;
        Notification presenter;
        presenter.buildUI("/Data/OneLabel.xml");
        ASSERT_NE(presenter.mLabel, nullptr);
        // The expected scales divide by 10, so a font with another line height has to stop the
        // test here.
        ASSERT_FLOAT_EQ(presenter.mLabel->mFont->getLineHeight(), lineHeight);
        presenter.goNotify("ab", 1.0f);
        EXPECT_EQ(presenter.mLabel->mText, "ab");
        EXPECT_FLOAT_EQ(presenter.mLabel->mTextScale, c.scale);
        EXPECT_FLOAT_EQ(presenter.mLabel->mBaseTextScale, c.scale);
    }
}

// Two families are told apart by the slides flag: notices that slide in along y, and promotions
// that grow in place through a pair of scale curves.
TEST_F(NotificationTest, TheHelperBuildsEachTypeWithItsLayoutLabelAndTransitions)
{
    struct Case {
        const char* type;
        bool download;
        bool promotion;
        bool slides;
        float inLength;
        // 0 stands for a type without an out transition.
        float outLength;
        // How far above its slot the notice stops (the content offer clears
        // the main menu's version line).
        float lift;
    };
    const Case cases[] = {
        {"standard", false, false, true, 0.5f, 0.0f, 0.0f},
        {"hd_assets", true, false, true, 0.5f, 0.0f, 16.0f},
        {"iap_tolvek_advertisement", false, true, false, 1.0f, 1.0f, 0.0f},
        {"iap_mystery_advertisement", false, true, false, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The factory hands out a bare pointer that the caller owns.
        std::unique_ptr<Notification> presenter(NotificationPresenter::create(c.type));
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(dynamic_cast<Rururuvo::HDAssetsNotification*>(presenter.get()) != nullptr, c.download);
        EXPECT_EQ(dynamic_cast<Rururuvo::IAPNotification*>(presenter.get()) != nullptr, c.promotion);
        ASSERT_NE(presenter->mLabel, nullptr);
        // In the shipped layouts the text label is the widget with id 1, including those with more
        // than one widget.
        EXPECT_EQ(presenter->mLabel, presenter->mWidgetMgr.getWidget(1));
        const float h = layoutHeight(*presenter);
        ASSERT_GT(h, 0.0f);
        const Notification::NotificationTransitionBehavior& in = presenter->mInBehavior;
        const Notification::NotificationTransitionBehavior& out = presenter->mOutBehavior;
        EXPECT_FLOAT_EQ(in.mLength, c.inLength);
        EXPECT_FLOAT_EQ(out.mLength, c.outLength);
        EXPECT_EQ(static_cast<bool>(in.mPosYCurve), c.slides);
        EXPECT_EQ(static_cast<bool>(in.mScaleXCurve) && static_cast<bool>(in.mScaleYCurve), !c.slides);
        EXPECT_EQ(static_cast<bool>(out.mScaleXCurve) && static_cast<bool>(out.mScaleYCurve), !c.slides);
        EXPECT_FLOAT_EQ(in.mPosition.x, 160.0f);
        // A sliding notice starts with its centre half a height below the bottom edge: for a
        // height of 40 that is y = 500, with its top edge just at 480. A promotion sits half a
        // height above the edge, at 460. The lift is then taken off, 16 for hd_assets.
        EXPECT_FLOAT_EQ(in.mPosition.y, (c.slides ? 480.0f + h * 0.5f : 480.0f - h * 0.5f) - c.lift);
        EXPECT_EQ(in.mScale, c.slides ? Vector2() : Vector2(1.0f, 1.0f));
    }
    EXPECT_EQ(NotificationPresenter::create("banner"), nullptr);
}

TEST_F(NotificationTest, OnceRegisteredAnAchievementSlidesInOverAnyScreen)
{
    NotificationPresenter::registerPresenters(NotificationPresenter::allTypes());
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    ASSERT_EQ(centre->mNotifications.size(), 4u);
    Notification* standard = centre->mNotifications["standard"];
    NotificationPresenter::registerPresenters({"standard"});
    EXPECT_EQ(centre->mNotifications["standard"], standard) << "a registered type keeps its presenter";

    // The push is only queued; the commit and one frame bring the screen up before the achievement
    // arrives.
    Torvane::ScreenManager::pushScreen(13);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    Torvane::AchievementManager::AchievementNotificationParameters unlocked{"a badge", 2.0f};
    // The parameters, like the time step below, travel as an address, so both variables have to
    // outlive the call.
    NotificationSingleton::notifyAchievement(&unlocked);
    float dt = kStep;
    NotificationSingleton::update(&dt);
    ASSERT_EQ(centre->mCurrentNotification, standard);
    EXPECT_EQ(standard->mLabel->mText, "a badge");
    while (standard->mState == Notification::NS_ENTERING)
        NotificationSingleton::update(&dt);
    // One more step poses the notice in its showing state; 0.125 s is well inside the 2 s
    // duration.
    NotificationSingleton::update(&dt);
    EXPECT_EQ(standard->mState, Notification::NS_SHOWING);
    const float offset = 0.0444444f * 480.0f;
    // The offset is about 21.33, so the notice rests near 501.33 less its own height.
    EXPECT_NEAR(rootPosition(*standard).y, 480.0f + offset - layoutHeight(*standard), 1e-3f);
    EXPECT_GT(layoutHeight(*standard), 0.0f);
}

} // namespace
