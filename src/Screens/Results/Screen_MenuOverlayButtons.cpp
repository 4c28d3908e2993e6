#include "Screens/Results/Screen_MenuOverlay.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/RururuvoConstants.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"

#include <string>
#include <vector>

namespace Rururuvo {

namespace {

void tearDownOfferWall()
{
    Torvane::BroadcastManager::getInstancePtr()->messageTx(
        Torvane::Message(Torvane::MC_APPLICATION, MID_TearDownOfferWall));
}

void storeSetting(const char* name, bool on)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {on ? 1 : 0, name});
}

bool inChallenge() { return GameSettings::currentLevelChallengeID >= 0; }

// Bonus packs lead back to the screens their levels are found on; -1 for a
// pack without one of its own.
int bonusPackHome()
{
    const std::string& pack = GameSettings::currentLevelPackName;
    if (pack == "LP_BONUS_TOLVEK")
        return ST_Challenges;
    if (pack == "LP_BONUS" || pack == "LP_BONUS_DRASKEL")
        return ST_Collectibles;
    return ST_LevelSelect;
}

} // namespace

unsigned int Screen_MenuOverlay::leaveDestination()
{
    if (GameSettings::currentLevelIsBonus)
        return static_cast<unsigned int>(bonusPackHome());
    return inChallenge() ? ST_Challenges : ST_LevelSelect;
}

unsigned int Screen_MenuOverlay::skipDestination()
{
    if (GameSettings::currentLevelIsBonus)
        return static_cast<unsigned int>(bonusPackHome());
    return ST_LevelSelect;
}

Screen_WaterTest* Screen_MenuOverlay::_levelScreen()
{
    return dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::getScreenWithName(ST_WaterTest));
}

void Screen_MenuOverlay::_bookLevelStatistics()
{
    if (mReloadFonts)
        return;
    if (Screen_WaterTest* level = _levelScreen())
        level->preloadLevel(true);
}

void Screen_MenuOverlay::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    Torvane::SoundManager::getInstancePtr()->setAllPaused(false);
    switch (widgetId) {
    case W_RESUME:
        backKeyPressed();
        break;
    case W_LEAVE:
        _leaveLevel();
        break;
    case W_MAIN_MENU:
        _goMainMenu();
        break;
    case W_SKIP:
        _skipLevel();
        break;
    case W_LANGUAGE:
        _switchLanguage();
        break;
    case W_MUSIC:
        _toggleMusic();
        break;
    case W_SOUND:
        _toggleSound();
        break;
    default:
        break;
    }
}

void Screen_MenuOverlay::_leaveLevel()
{
    tearDownOfferWall();
    _bookLevelStatistics();
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(leaveDestination());
    commitWithStandardFade();
}

void Screen_MenuOverlay::_goMainMenu()
{
    tearDownOfferWall();
    // A challenge's run is booked too: the level screen goes either way.
    _bookLevelStatistics();
    if (inChallenge()) {
        // A challenge's home is the level chooser, not the main menu.
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_LevelSelect);
    } else {
        GameSettings::goMainMenu(false);
    }
    commitWithStandardFade();
}

void Screen_MenuOverlay::_skipLevel()
{
    tearDownOfferWall();
    if (mLeaving)
        return;
    mLeaving = true;
    if (mReloadFonts) {
        GameSettings::goNextLevel();
        return;
    }
    if (GameSettings::nextLevelUnlockable()) {
        // The level screen moves on in place under its own fade; this screen
        // only gets out of the way.
        Torvane::SoundManager::getInstancePtr()->stopMusic();
        if (Screen_WaterTest* level = _levelScreen())
            level->nextLevel(true, true);
        Torvane::ScreenManager::popScreen(false, false);
        mCommitPending = true;
        return;
    }
    _bookLevelStatistics();
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(skipDestination());
    commitWithStandardFade();
}

void Screen_MenuOverlay::_switchLanguage()
{
    GameSettings::nextLanguage();
    // The level screen is about to go: its run is booked now or never.
    _bookLevelStatistics();
    Torvane::ScreenManager::popAllScreens();
    Torvane::PropertyList reload;
    reload.setValueForKey("ReloadFonts", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(ST_MenuOverlay, reload);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_MenuOverlay::_toggleMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (GameSettings::musicOn) {
        sound->setMusicVolume(0.0f);
        GameSettings::musicOn = false;
        if (sound->isMusicPlaying())
            sound->stopMusic();
    } else {
        // The level's music comes back with the next level, not now.
        sound->setMusicVolume(1.0f);
        GameSettings::musicOn = true;
    }
    storeSetting("MusicOn", GameSettings::musicOn);
    _updateAudioButtons();
}

void Screen_MenuOverlay::_toggleSound()
{
    // Switching sound on chimes once, so the player hears it is back.
    GameSettings::setSFXOn(!GameSettings::soundOn);
    _updateAudioButtons();
}

void Screen_MenuOverlay::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    tearDownOfferWall();
    if (!mReloadFonts) {
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        return;
    }
    // No level screen below after a language switch: start the level again
    // from its row.
    std::string levelFile;
    {
        using RururuvoConstants::LevelInfoFieldNames;
        Torvane::DatabaseIterator row(LevelInfoFieldNames[2], "LevelInfo", std::string(LevelInfoFieldNames[1]) + "=?",
                                      "", Torvane::DatabaseValues{Torvane::DatabaseValue(GameSettings::currentLevelName)});
        if (row.next())
            levelFile = row.getStringAtIndex(0);
    }
    if (!levelFile.empty()) {
        GameSettings::goPlayLevel(levelFile, GameSettings::currentLevelChallengeID,
                                  std::vector<int>{GameSettings::currentStoryline});
        return;
    }
    GameSettings::goMainMenu(false);
    // goMainMenu only queues: without a commit the stack would hold them for good.
    commitWithStandardFade();
}

} // namespace Rururuvo
