#include "Screens/Screen_Popup.h"

#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenTypes.h"

namespace Rururuvo {

void Screen_Popup::startExiting()
{
    if (mIsExiting)
        return;
    mStateTimer = 0.0f;
    mIsExiting = true;
    mState = 8;
    mReplayRequested = true;
    mLevelChangeIssued = false;
}

bool Screen_Popup::_hasLevelScreen() const
{
    return false;
}

void Screen_Popup::_levelPreload() {}

void Screen_Popup::_levelChange(bool) {}

// Without a level screen below there is nothing to wait for.
bool Screen_Popup::_levelFinishedLoading() const
{
    return !_hasLevelScreen();
}

void Screen_Popup::_levelSetDrawPause(bool) {}

} // namespace Rururuvo
