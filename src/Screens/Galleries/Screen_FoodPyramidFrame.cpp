/*
 * Runs the gallery once it is built: frame updates, drawing, button presses and leaving. update()
 * advances the widgets and then _revealStep, which waits for a glide to end before it counts down
 * mRevealTimer and animates the buttons in mNewWidgetIds. handleEvent sorts presses by widget id.
 * A food press pushes a dialogue and sets mDialogueOpen, which blocks further food presses until
 * regainedTop clears it.
 */
#include "Screens/Galleries/Screen_FoodPyramid.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Game/TextFormatter.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

#include <string>

namespace Rururuvo {

namespace {

using Torvane::Vector2;

const char* const kSpecialLevel = "/Levels/S3_TOBIS_LEVEL";
const float kDialogueTextScale = 1.4f;

} // namespace

void Screen_FoodPyramid::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
    _revealStep(elapsed);
}

// The countdown has three phases: from 1.25 up the silhouettes wait, below that the curve animates
// them, and at 0 or less they are put to rest. A negative mDollyTime is taken as no glide.
void Screen_FoodPyramid::_revealStep(float elapsed)
{
    const bool gliding = mScrollView && mScrollView->mDollyTime >= 0.0f;
    if (mNewWidgetIds.empty() || gliding)
        return;
    mRevealTimer -= elapsed;
    if (mRevealTimer <= 0.0f) {
        // However long the last frame was, the new foods end usable at rest size.
        for (int id : mNewWidgetIds)
            if (Torvane::Widget* button = mWidgetMgr->getWidget(id)) {
                button->setEnabled(true);
                button->setLocalScale(Vector2(1.0f, 1.0f));
            }
        // The empty list ends the reveal, as later calls return at the first test.
        mNewWidgetIds.clear();
        return;
    }
    if (mRevealTimer >= REVEAL_GROW || !mBounceCurveLoaded || !mBounceCurve)
        return;
    // 0.8 is 1 / REVEAL_GROW, so the argument runs from 0 to 1; a timer of 0.625 gives 0.5.
    const float v = mBounceCurve->evaluate((REVEAL_GROW - mRevealTimer) * 0.8f);
    for (int id : mNewWidgetIds) {
        Torvane::Widget* button = mWidgetMgr->getWidget(id);
        if (!button)
            continue;
        if (mRevealStarting)
            button->setEnabled(true);
        // The two scales add up to 2, so one grows as the other shrinks: v at 0 gives 0.65 by
        // 1.35, and v at 1 gives the rest size.
        button->setLocalScale(Vector2(0.65f + 0.35f * v, 0.65f + 0.35f * (2.0f - v)));
    }
    if (mRevealStarting) {
        // Cleared after the loop, so that all new buttons are enabled in the same frame and share
        // one sound.
        mRevealStarting = false;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(REVEAL_SOUND_GROUP, 1.0f, 1.0f);
    }
}

void Screen_FoodPyramid::draw(int layer)
{
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 1) {
        setScreenProjection();
        Blending::premultiplied();
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_FoodPyramid::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
    } else if (widgetId >= FIRST_FOOD && widgetId <= LAST_FOOD) {
        const int food = widgetId - FIRST_FOOD;
        const auto image = mFoodImages.find(food);
        // Only found foods have a picture to show.
        if (mDialogueOpen || image == mFoodImages.end())
            return;
        // The key is built from the food's row position, so button 407 reads FOOD_DESCRIPTION_7.
        // The order of the FoodInfo rows must therefore match the texts.
        const std::string description = Torvane::TextManager::getString("FOOD_DESCRIPTION_" + std::to_string(food));
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("TOLVEK_CULINARY")));
        dialogue.setValueForKey(
            "Body", Torvane::Property(TextFormatter::format(Torvane::TextManager::getString("FOOD_QUOTATION"),
                                                            {description})));
        dialogue.setValueForKey("Image", Torvane::Property(image->second));
        dialogue.setValueForKey("ID", Torvane::Property(DIALOGUE_FOOD_ID));
        dialogue.setValueForKey("TextScale", Torvane::Property(kDialogueTextScale));
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
        Torvane::ScreenManager::commitScreenChanges();

        Torvane::PropertyList pressed;
        pressed.setValueForKey("Event", Torvane::Property("MiscEvent"));
        pressed.setValueForKey("FoodPressed", Torvane::Property(food));
        sendToHost(MID_LogAnalyticsEvent, pressed);
        mDialogueOpen = true;
    } else if (widgetId == SPECIAL_LEVEL) {
        GameSettings::goPlayLevel(kSpecialLevel, -1, std::vector<int>());
    }
}

bool Screen_FoodPyramid::messageRx(const Torvane::Message&)
{
    return false;
}

void Screen_FoodPyramid::backKeyPressed()
{
    // Ignores further presses once leaving has begun, so only one screen is popped.
    if (mLeaving)
        return;
    mLeaving = true;
    // Has to be read before the pop. If this was the only screen, the world selection takes its
    // place, so the stack is not left empty.
    const bool alone = Torvane::ScreenManager::mScreenStack.size() == 1;
    Torvane::ScreenManager::popScreen(false, false);
    if (alone)
        Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

void Screen_FoodPyramid::regainedTop()
{
    mDialogueOpen = false;
}

} // namespace Rururuvo
