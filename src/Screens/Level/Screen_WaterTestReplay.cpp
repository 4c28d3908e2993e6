/*
 * Takes the water test screen out of an attempt: into a replay, on to the next level, or out at
 * the end of a pack. replayLevel and nextLevel send an analytics event, then set pending flags,
 * names and a fade of the screen's own rather than changing screens themselves. _leaveAtPackEnd
 * does change screens, on the last level through a file check that answers by callback. nextLevel
 * moves the level data in GameSettings forward through _findNextLevelRow, so the order of its
 * reads and writes matters.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/MysterySide.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Level/LevelPlayRules.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Message.h"
#include "World/World.h"

namespace Rururuvo {

using Torvane::Property;
using Torvane::PropertyList;

PropertyList Screen_WaterTest::_levelEventProperties(const std::string& eventType) const
{
    PropertyList properties;
    properties.setValueForKey("Event", Property(std::string("LevelEvent")));
    properties.setValueForKey("EventType", Property(eventType));
    properties.setValueForKey("Level", Property(GameSettings::currentLevelName));
    // Carries the collectible's id rather than a yes or no; -1 stands for no collectible or one
    // without an id.
    properties.setValueForKey("HasCollectible", Property(_levelCollectibleId()));
    properties.setValueForKey("PackIndex", Property(GameSettings::currentLevelPackIndex));
    properties.setValueForKey("CurrentCollectible", Property(mCurrentCollectible));
    properties.setValueForKey("TolvekCollectible", Property(mTolvekCollectible ? 1 : 0));
    properties.setValueForKey("SessionPlayTime", Property(mSessionPlayTime));
    return properties;
}

int Screen_WaterTest::_levelCollectibleId() const
{
    if (!mWorld)
        return -1;
    for (const InteractiveObject* object : mWorld->mObjects) {
        if (object->mObjectType != InteractiveObject::OT_COLLECTIBLE)
            continue;
        // The first collectible in the list decides, even when it has no CollectibleID and the
        // answer is -1.
        const Property* id = object->mProperties.getValueForKey("CollectibleID");
        return id ? id->asInt() : -1;
    }
    return -1;
}

std::string Screen_WaterTest::_levelFilename() const
{
    Torvane::DatabaseIterator row("Filename", "LevelInfo", "PackName = ? AND Name = ?", "",
                                  Torvane::DatabaseValues{GameSettings::currentLevelPackName,
                                                          GameSettings::currentLevelName});
    return row.next() ? row.getStringAtIndex(0) : std::string();
}

// For the mystery side this gives the name of the base level, found in LevelInfo through its file.
// With no base file or no matching row it falls back to the current name, here the mystery one.
std::string Screen_WaterTest::_bookedLevelName() const
{
    const std::string& name = GameSettings::currentLevelName;
    if (name != MysterySide::levelName())
        return name;
    const std::string file = MysterySide::baseLevel(mLevelName);
    if (file.empty())
        return name;
    Torvane::DatabaseIterator row("Name", "LevelInfo", "PackName = ? AND Filename = ?", "",
                                  Torvane::DatabaseValues{GameSettings::currentLevelPackName, file});
    return row.next() ? row.getStringAtIndex(0) : name;
}

void Screen_WaterTest::_sendAnalytics(const PropertyList& properties)
{
    Torvane::Message message(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

void Screen_WaterTest::_startOwnFade(float seconds)
{
    // The screen owns its fade, so the old one is deleted before it is replaced. If the loader
    // gives none, mTransition stays null and the setup is skipped.
    delete mTransition;
    Torvane::TransitionLoader::TransitionLoadParams request{Torvane::TransitionLoader::TT_FADE, nullptr};
    Torvane::TransitionLoader::transitionFromNameDefault(&request);
    mTransition = request.transition;
    mTransitionCovered = false;
    PropertyList properties;
    GameSettings::setStandardFadeProperties(properties);
    if (mTransition)
        mTransition->setup(seconds, properties);
}

void Screen_WaterTest::replayLevel(bool slow)
{
    mLoadFinished = false;
    // Sent before the state is cleared, so the event still carries the collectible of this
    // attempt; mCurrentCollectible goes to -1 further down.
    _sendAnalytics(_levelEventProperties("Retry"));
    _startOwnFade(LevelPlayRules::replayFadeLength(slow));
    // The level isn't reset in this method; the flag leaves that pending and meanwhile keeps
    // _detectLoss from acting.
    mReplayPending = true;

    if (mIsBonusLevel && !mIsMysteryLevel) {
        mBonusElapsed = 0.0f;
        mTiltPromptShown = true;
        _showWidget(7, false);
        _showWidget(11, false);
        if (mTiltPrompt) {
            _showWidget(15, false);
            _showWidget(30, false);
            mTiltPrompt->mVisible = false;
            mTiltPrompt->mColor = Torvane::Color(0, 0, 0, 0);
        }
        if (GameSettings::currentLevelChallengeID >= 0)
            _showWidget(41, false);
    }
    mCurrentCollectible = -1;
    Torvane::SoundManager::getInstancePtr()->stopSounds();
    if (mWorld)
        mWorld->stopSounds();
}

void Screen_WaterTest::nextLevel(bool slow, bool skipped)
{
    mLoadFinished = false;
    GameSettings::currentLevelIsMyst = false;
    // Must come before the level moves on, as the event's properties are read from GameSettings
    // and would otherwise name the next level.
    _sendAnalytics(_levelEventProperties(skipped ? "Skip" : "Next"));

    if (GameSettings::onLastLevelInPack()) {
        preloadLevel(true);
        mPackEndPending = true;
        return;
    }
    // With this name nothing is made pending: the event has gone out, but no fade starts.
    if (GameSettings::currentLevelName == "NULL")
        return;

    // Read before preloadLevel, so the choice below rests on the level just finished. At -1 the
    // next level comes as a ready path; otherwise it comes from LevelInfo, where .png has to be
    // added.
    const int finishedIndex = GameSettings::currentLevelIndex;
    preloadLevel(true);
    // The one pending play left by the booking is the next level's first.
    mRunBooked = false;

    if (finishedIndex == -1) {
        std::string path;
        GameSettings::getNextLevelPath(path);
        if (path.empty()) {
            mPackEndPending = true;
            return;
        }
        mNextLevelPending = true;
        mNextLevelName = path;
        mNextMetaFile = "";
    } else {
        if (GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY) {
            // mDucksCollected is cut down to 1 or 0 here. Without the star or a skip this unlocks
            // nothing, yet the method still goes on to the next level.
            const bool earned = LevelPlayRules::mysteryStar(mDucksCollected, mPlatinumDuckKind) == 1;
            mDucksCollected = earned ? 1 : 0;
            if (earned || skipped)
                GameSettings::unlockNextLevel();
        } else {
            GameSettings::unlockNextLevel();
        }

        std::string fileName;
        // The unlock has to run before this call, which moves the index and name in GameSettings
        // on.
        if (!_findNextLevelRow(fileName)) {
            // No level follows (or its row names no file): the pack has ended.
            mPackEndPending = true;
            return;
        }
        _offerChallengeFor(fileName);
        mNextLevelPending = true;
        mNextLevelName = fileName + ".png";
        mNextMetaFile = "";
    }

    _startOwnFade(LevelPlayRules::nextLevelFadeLength(slow));
    mFrozen = false;
    mSliderActive = false;
    _showWidget(7, false);
    _showWidget(11, false);
    if (GameSettings::currentLevelChallengeID >= 0)
        _showWidget(41, false);
}

// Walks the pack's rows in ID order, where currentLevelIndex is a position counted from 0: with
// index 4 it takes position 5, the sixth row. GameSettings and mParTime change only on success, so
// a false result leaves them at the current level.
bool Screen_WaterTest::_findNextLevelRow(std::string& fileName)
{
    Torvane::DatabaseIterator rows("Name, Filename, ParTime, IgnoreInStarCount, IsBonus", "LevelInfo",
                                   "PackName = ?", "ID", Torvane::DatabaseValues{GameSettings::currentLevelPackName});
    for (int position = 0; rows.next(); ++position) {
        if (position != GameSettings::currentLevelIndex + 1)
            continue;
        fileName = rows.getStringAtIndex(1);
        if (fileName.empty())
            return false;
        mParTime = rows.getFloatAtIndex(2);
        GameSettings::currentLevelName = rows.getStringAtIndex(0);
        GameSettings::currentLevelIsSecret = rows.getBoolAtIndex(3);
        GameSettings::currentLevelIsBonus = rows.getBoolAtIndex(4);
        GameSettings::currentLevelIndex += 1;
        return true;
    }
    return false;
}

void Screen_WaterTest::_offerChallengeFor(const std::string& fileName)
{
    bool available = false;
    bool offered = false;
    const int tolvek = GameSettings::getChallengeForLevel(fileName, available, offered);
    // currentLevelIsMyst decides which of the two ids is kept; the other becomes -1.
    mTolvekChallengeId = GameSettings::currentLevelIsMyst ? -1 : tolvek;
    const int second = GameSettings::getChallengeForLevel(fileName, available, offered);
    mMysteryChallengeId = GameSettings::currentLevelIsMyst ? second : -1;

    Torvane::Widget* button = mWidgetMgr ? mWidgetMgr->getWidget(40) : nullptr;
    if (!offered) {
        mTolvekChallengeId = -1;
        mMysteryChallengeId = -1;
        if (button)
            button->mVisible = false;
        return;
    }
    if (!button)
        return;
    auto* pushButton = dynamic_cast<Torvane::Widget_PushButton*>(button);
    auto* look = dynamic_cast<Torvane::Widget_PushButton*>(
        mWidgetMgr->getWidget(GameSettings::currentLevelIsMyst ? 42 : 43));
    // Button 40 borrows its picture from widget 42 or 43, and the tile is applied after the
    // texture has changed. If either cast fails, the button is still shown with its old look.
    if (pushButton && look) {
        pushButton->mNormalTexture = look->mNormalTexture;
        pushButton->_applyTile();
    }
    button->mVisible = true;
    // Home moves only to an equal or larger y, so a button found at a smaller y isn't taken for
    // home.
    if (mChallengeButtonHome.y <= button->getLocalPosition().y)
        mChallengeButtonHome = button->getLocalPosition();
    // The start lies one and a half button heights from home, towards smaller y: home 10 with
    // height 2 and scale 1 gives 7.
    mChallengeButtonStart = Torvane::Vector2(
        mChallengeButtonHome.x,
        mChallengeButtonHome.y - 1.5f * button->mBaseSize.y * button->getWorldScale().y);
    mChallengeButtonTimer = -1.0f;
}

void Screen_WaterTest::_leaveAtPackEnd()
{
    PropertyList list;
    list.setValueForKey("MoveToPack", Property(GameSettings::currentLevelPackIndex + 1));
    list.setValueForKey("FromLevel", Property(1));
    if (!GameSettings::onLastLevelInPack()) {
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_WorldSelect, list);
        commitWithStandardFade();
        return;
    }
    const std::string path =
        LevelPlayRules::packEndShowPath(GameSettings::currentLevelPackIndex, GameSettings::currentStoryline);
    // The screens stay up until the answer comes; the callback then does the popping and the
    // commit. The list goes along because the callback builds the next screen's properties on it.
    Torvane::FileManager::getInstancePtr()->fileExists(
        path,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_WaterTest>(
            this, &Screen_WaterTest::_goToWorldSelectPuppetShowExists)),
        list, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

void Screen_WaterTest::_goToWorldSelectPuppetShowExists(void* parameters)
{
    auto* record = static_cast<Torvane::FileManager::FileExistsCallbackParameters*>(parameters);
    Torvane::ScreenManager::popAllScreens();
    PropertyList list;
    if (record->userData)
        list = *record->userData;
    // Both branches aim at the world select: with a show file it is passed on as NextScreen,
    // without one it is pushed directly.
    if (record->exists) {
        list.setValueForKey("PuppetShowFile", Property(record->path));
        list.setValueForKey("NextScreen", Property(static_cast<int>(ST_WorldSelect)));
        list.setValueForKey("SoundtrackID", Property(LevelPlayRules::packEndSoundtrack(
                                                GameSettings::currentLevelPackIndex, GameSettings::currentStoryline)));
        Torvane::ScreenManager::pushScreen(ST_PuppetShow, list);
    } else {
        Torvane::ScreenManager::pushScreen(ST_WorldSelect, list);
    }
    commitWithStandardFade();
}

} // namespace Rururuvo
