/*
 * Animates and draws the collectibles wall and answers its taps. Each update advances the widgets
 * and then two effects: mPressTimer drives the wobble of a locked bonus button, and mRevealTimer
 * pops in the new widgets once the glide is over. Taps are dropped while the reveal timer is above
 * zero. Items and locked levels open a dialogue, and mDialogueOpen holds back a second one until
 * regainedTop clears it.
 */
#include "Screens/Galleries/Screen_Collectibles.h"

#include "Effects/Blending.h"
#include "Screens/Base/HostMessage.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

#include <algorithm>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

const int kLastWidgetLayerBeforeOverlay = 5;

void showAds()
{
    Torvane::PropertyList screen;
    screen.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Collectibles)));
    sendToHost(MID_ShowAds, screen);
}

} // namespace

void Screen_Collectibles::update(float elapsed, bool)
{
    // The unlock's achievement notice shows without ads; they return once it has gone.
    if (mBonusLevelJustUnlocked && NotificationSingleton::getInstancePtr()->isIdle()) {
        showAds();
        mBonusLevelJustUnlocked = false;
    }
    mWidgetMgr->update(elapsed);

    // As the timer falls from 0.5 to 0 the curve's argument rises from 0 to 1. A curve value of 0
    // gives 75% width and 125% height, and 1 gives the rest size, which is also used when there is
    // no curve.
    if (mPressTimer > 0.0f) {
        // Clamping makes the timer end at exactly 0, which handleEvent compares against before it
        // starts another wobble.
        mPressTimer = std::max(0.0f, mPressTimer - elapsed);
        const float a = mBounceCurve ? mBounceCurve->evaluate(2.0f * (BOUNCE_LENGTH - mPressTimer)) : 1.0f;
        if (Torvane::Widget* pressed = mWidgetMgr->getWidget(mPressedLevelId))
            pressed->setBaseSize(Vector2(mLevelButtonSize.x * (0.75f + 0.25f * a),
                                         mLevelButtonSize.y * (1.25f - 0.25f * a)));
    }
    _revealStep(elapsed);
}

void Screen_Collectibles::_revealStep(float elapsed)
{
    // A negative mDollyTime means the glide is over. Until then the reveal timer stands still, so
    // the widgets do not pop in before the view reaches them. Without a page the timer was never
    // armed, and the first step simply enables the queued widgets.
    const bool gliding = mScrollView && mScrollView->mDollyTime >= 0.0f;
    if (mNewWidgetIds.empty() || gliding)
        return;
    mRevealTimer -= elapsed;
    if (mRevealTimer <= 0.0f) {
        // However long the last frame was, the new widgets end usable at rest size.
        for (size_t i = 0; i < mNewWidgetIds.size(); ++i)
            if (Torvane::Widget* widget = mWidgetMgr->getWidget(mNewWidgetIds[i])) {
                widget->setEnabled(true);
                widget->setBaseSize(mNewWidgetSizes[i]);
            }
        mNewWidgetIds.clear();
        mNewWidgetSizes.clear();
        return;
    }
    // The timer starts at 1.5625 and growth begins below 1.25, which leaves a pause of about 0.31
    // after the glide.
    if (mRevealTimer >= REVEAL_GROW)
        return;
    // The factor 0.8 is 1 / REVEAL_GROW, so the argument runs from 0 to 1: a timer of 0.625 gives
    // 0.5. Widgets go from a quarter of their width and 1.75 times their height to the rest size.
    const float a = mBounceCurve ? mBounceCurve->evaluate(0.8f * (REVEAL_GROW - mRevealTimer)) : 1.0f;
    for (size_t i = 0; i < mNewWidgetIds.size(); ++i) {
        Torvane::Widget* widget = mWidgetMgr->getWidget(mNewWidgetIds[i]);
        if (!widget)
            continue;
        if (mRevealStarting)
            widget->setEnabled(true);
        const Vector2& rest = mNewWidgetSizes[i];
        widget->setBaseSize(Vector2(rest.x * (0.25f + 0.75f * a), rest.y * (1.75f - 0.75f * a)));
    }
    // Cleared after the loop, so that every queued widget is enabled in the same frame and the
    // sound plays once for the whole group.
    if (mRevealStarting) {
        mRevealStarting = false;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(REVEAL_SOUND_GROUP, 1.0f, 1.0f);
    }
}

void Screen_Collectibles::draw(int layer)
{
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 1) {
        setScreenProjection();
        Blending::premultiplied();
        mWidgetMgr->drawLayerRange(mSpriteBatch, -1, kLastWidgetLayerBeforeOverlay);
        // Flushing between the two ranges puts layers up to 5 on screen before layers 6 and above
        // are batched, so the higher ones are drawn over them.
        mSpriteBatch.flush();
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, kLastWidgetLayerBeforeOverlay + 1, -1);
    }
    mSpriteBatch.flush();
}

void Screen_Collectibles::_openDialogue(const Torvane::PropertyList& properties)
{
    Torvane::ScreenManager::pushScreen(ST_Dialogue, properties);
    Torvane::ScreenManager::commitScreenChanges();
    mDialogueOpen = true;
}

void Screen_Collectibles::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    // The timer is armed during layout, so this also blocks taps, the back button's included, for
    // the whole glide. A direct call to backKeyPressed is not held back.
    if (mRevealTimer > 0.0f)
        return;
    const std::vector<int> noStorylines;
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
    } else if (widgetId >= FIRST_BONUS_LEVEL && widgetId < FIRST_BONUS_LEVEL + BONUS_ROWS) {
        const int row = widgetId - FIRST_BONUS_LEVEL;
        if (mBonusLevelUnlocked[row]) {
            GameSettings::goPlayLevel(mBonusLevelFiles[row], -1, noStorylines);
            return;
        }
        if (mDialogueOpen)
            return;
        // A tap during a running wobble does not restart it or repeat the sound, but still goes on
        // to open the dialogue.
        if (mPressTimer == 0.0f) {
            mPressedLevelId = widgetId;
            mPressTimer = BOUNCE_LENGTH;
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(LOCKED_SOUND_GROUP, 1.0f, 1.0f);
        }
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("THIS_LEVEL_LOCKED")));
        dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("FIND_MORE_COLLECTIBLES")));
        _openDialogue(dialogue);
    } else if (widgetId >= FIRST_ITEM && widgetId <= LAST_ITEM) {
        // Widget 8 stands for collectible 7, so its texts are ITEM_NAME_7 and ITEM_DESCRIPTION_7.
        // The marker is numbered by widget id instead, here 508.
        const int id = widgetId - FIRST_ITEM;
        auto image = mCollectibleImages.find(id);
        // Tiles the wall did not fill (the skipped items) open nothing.
        if (mDialogueOpen || image == mCollectibleImages.end())
            return;
        if (Torvane::Widget* marker = mWidgetMgr->getWidget(FIRST_ITEM_MARKER + widgetId))
            marker->mVisible = false;
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header",
                                Torvane::Property(Torvane::TextManager::getString("ITEM_NAME_" + std::to_string(id))));
        dialogue.setValueForKey(
            "Body", Torvane::Property(Torvane::TextManager::getString("ITEM_DESCRIPTION_" + std::to_string(id))));
        dialogue.setValueForKey("Image", Torvane::Property(image->second));
        dialogue.setValueForKey("ID", Torvane::Property(DIALOGUE_ITEM_ID));
        _openDialogue(dialogue);
        Torvane::PropertyList pressed;
        pressed.setValueForKey("Event", Torvane::Property("MiscEvent"));
        pressed.setValueForKey("CollectiblePressed", Torvane::Property(id));
        sendToHost(MID_LogAnalyticsEvent, pressed);
    } else if (widgetId == SPECIAL_PEMBRACK) {
        GameSettings::goPlayLevel("/Levels/PEMBRACK", -1, noStorylines);
    } else if (widgetId == SPECIAL_GOOD_MORNING) {
        GameSettings::goPlayLevel("/Levels/LN_GOOD_MORNING", -1, noStorylines);
    } else if (widgetId == SPECIAL_WATERSLIDE) {
        GameSettings::goPlayLevel("/Levels/waterslide", -1, noStorylines);
    }
}

bool Screen_Collectibles::messageRx(const Torvane::Message& message)
{
    return message.mID == MID_ReportTwitterAvailable;
}

void Screen_Collectibles::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    // Read before the pop: with only this screen on the stack there is nothing to return to, and
    // the world select has to be pushed.
    const bool alone = Torvane::ScreenManager::mScreenStack.size() == 1;
    Torvane::ScreenManager::popScreen(false, false);
    if (alone)
        Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

void Screen_Collectibles::regainedTop()
{
    // Without this reset, items and locked levels would open no further dialogue after the first.
    mDialogueOpen = false;
    showAds();
}

} // namespace Rururuvo
