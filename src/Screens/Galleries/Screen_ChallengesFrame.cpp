/*
 * Runs the challenge page from frame to frame and turns taps into level starts. handleEvent looks
 * the tapped widget up by pointer in mChallengeButtons and mBonusLevelButtons, so both maps must
 * be filled before such a tap can start anything. mMysteryList picks the table that a challenge's
 * level name is read from. The back button shares backKeyPressed, which mLeaving keeps from acting
 * twice.
 */
#include "Screens/Galleries/Screen_Challenges.h"

#include "Database/DatabaseIterator.h"
#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/AchievementManager.h"

#include <string>
#include <vector>

namespace Rururuvo {

void Screen_Challenges::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_Challenges::draw(int layer)
{
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 1) {
        setScreenProjection();
        Blending::premultiplied();
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_Challenges::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget* widget)
{
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
        return;
    }
    if (widgetId == SPECIAL_LEVEL) {
        GameSettings::goPlayLevel("/Levels/mining_lazer", -1, std::vector<int>());
        Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_MINING_LASER", 100.0f, true);
        return;
    }
    const auto challenge = mChallengeButtons.find(widget);
    if (challenge != mChallengeButtons.end()) {
        Torvane::DatabaseIterator row("LevelName", mMysteryList ? "MysteryChallengeInfo" : "TolvekChallengeInfo",
                                      "ID=?", "", Torvane::DatabaseValues{challenge->second});
        // Pobble's, Tolvek's and the lost levels' storylines.
        if (row.next())
            GameSettings::goPlayLevel(row.getStringAtIndex(0), challenge->second, std::vector<int>{0, 1, 2});
    }
    // A challenge tap falls through to here instead of returning, so it also reaches the last line
    // and its widget id is remembered. Only the back button and the special level return before
    // that.
    const auto bonus = mBonusLevelButtons.find(widget);
    if (bonus != mBonusLevelButtons.end())
        GameSettings::goPlayLevel(bonus->second, -1, std::vector<int>());
    GameSettings::lastChallengeAttempt = widgetId;
}

bool Screen_Challenges::messageRx(const Torvane::Message&)
{
    return false;
}

void Screen_Challenges::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    // The size is read before the pop: 1 means there is no screen underneath to go back to, so the
    // world select is pushed instead.
    const bool alone = Torvane::ScreenManager::mScreenStack.size() == 1;
    Torvane::ScreenManager::popScreen(false, false);
    if (alone)
        Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

} // namespace Rururuvo
