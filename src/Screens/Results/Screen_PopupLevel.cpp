/*
 * Ties the pop-up to the level screen below it: startExiting sets off the exit that update then
 * plays, and the other methods pass preloading, level change, loading state and draw pause on. The
 * level screen is looked up anew for each call and no pointer is kept, so the pop-up also works
 * when there is none.
 */
#include "Screens/Results/Screen_Popup.h"

#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Level/Screen_WaterTest.h"

namespace Rururuvo {

namespace {

Screen_WaterTest* levelScreen()
{
    return dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::getScreenWithName(ST_WaterTest));
}

} // namespace

void Screen_Popup::startExiting()
{
    // A second request would rewind the fade and allow another level change.
    if (mIsExiting)
        return;
    mStateTimer = 0.0f;
    mIsExiting = true;
    // No case in update matches 8, so from now on mStateTimer belongs to _stepExit alone.
    mState = 8;
    mReplayRequested = true;
    mLevelChangeIssued = false;
}

bool Screen_Popup::_hasLevelScreen() const
{
    return levelScreen() != nullptr;
}

void Screen_Popup::_levelPreload()
{
    if (Screen_WaterTest* level = levelScreen())
        level->preloadLevel(true);
}

void Screen_Popup::_levelChange(bool replay)
{
    Screen_WaterTest* level = levelScreen();
    if (!level)
        return;
    if (replay)
        level->replayLevel(false);
    else
        level->nextLevel(false, false);
}

// Without a level screen below there is nothing to wait for.
bool Screen_Popup::_levelFinishedLoading() const
{
    const Screen_WaterTest* level = levelScreen();
    return !level || level->finishedLoading();
}

void Screen_Popup::_levelSetDrawPause(bool paused)
{
    if (Screen_WaterTest* level = levelScreen())
        level->setIsDrawPause(paused);
}

} // namespace Rururuvo
