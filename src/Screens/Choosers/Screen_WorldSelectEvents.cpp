/*
 * Turns taps on the world chooser into screen changes, messages and dialogues, and reacts to the
 * messages that come back. Taps enter through handleEvent, which picks one action by widget id,
 * while replies and status reports enter through messageRx. The storyline and pack choices travel
 * to the next screen through the static fields of GameSettings, so they are written before the
 * change is committed. Hiding the ad zones also sets mAdZonesHidden, which stops a late load
 * report from showing them again. The developer prompts form a small state machine whose current
 * stage is kept in mDebugUnlockStage between question and answer.
 */
#include "Screens/Choosers/Screen_WorldSelect.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/DateText.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Game/TextFormatter.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

namespace Rururuvo {

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// Sent as the dialogue's "ID" and compared again in messageRx, so a yes or no given to a different
// dialogue is not taken for a developer answer.
const int kDeveloperDialogue = 11;

struct DeveloperStage {
    const char* header;
    const char* body;
};

// Indexed by stage minus one. Stages 1 to 5 are reached in turn by answering no, while stage 6 is
// opened only by its own button.
const DeveloperStage kDeveloperStages[6] = {
    {"Unlock Levels", "Unlock all levels?\n(Press no for more options)"},
    {"Unlock Levels (Ach)", "Three star all but one level?\n(Press no for more options)"},
    {"Unlock Collectibles", "Unlock all collectibles?\n(Press no for more options)"},
    {"Unlock Achievements", "Unlock all achievements?"},
    {"Unlock Pack One", "Unlock all levels from\nPack One?"},
    {"Reset Game?", "Are you sure you\nwant to reset?"},
};

// A missing key yields the fallback, so callers choose a value that their next test treats as
// "nothing sent".
int intOf(const PropertyList& properties, const char* key, int fallback)
{
    const Property* value = properties.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

// Replaces the whole stack with a new chooser instead of updating the present one. The optional
// properties are handed to the new screen.
void reloadChooser(const PropertyList& properties = PropertyList())
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect, properties);
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace

// The tests run from top to bottom and only the first match acts. The ids held in members are
// compared at tap time, and an id that matches nothing is ignored.
void Screen_WorldSelect::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    const int id = widgetId;
    if (id == 1006) {
        _standardChange(ST_Achievements);
    } else if (id == 1004) {
        _standardChange(ST_Collectibles);
    } else if (id == 0) {
        backKeyPressed();
    } else if (id == mTolvekTeaserID) {
        _pressTolvekTeaser();
    } else if (id == mPobblePackID) {
        _pressPobbleTeaser();
    } else if (id == mMerchID) {
        // The chooser stays up while the link is opened, so this branch leaves the ad zones alone.
        _bounce(id);
        PropertyList event;
        event.setValueForKey("Event", Property("MiscEvent"));
        event.setValueForKey("MerchPack", Property(1));
        _send(MID_LogAnalyticsEvent, event);
        PropertyList link;
        link.setValueForKey("URLName", Property(0));
        _send(MID_OpenLocalizedLink, link);
    } else if (_isRegularPack(id)) {
        _pressPack(id);
    } else if (id == mComingSoonID) {
        Screen_Settings::goKorrinUpsell(PropertyList());
    } else if (id == mMoreOmbrelID) {
        Screen_Settings::goTillowmere2Upsell(PropertyList());
    } else if (id == mCalendarPromoID) {
        _pressCalendar();
    } else if (id == 1002) {
        _openDeveloperDialogue(1);
        _hideZones();
    } else if (id == 1007) {
        // Opens the reset question directly, because the chain of no answers ends at stage 5 and
        // does not lead here.
        _openDeveloperDialogue(6);
        _hideZones();
    } else if (id == 1100) {
        _standardChange(ST_Challenges);
    } else if (id == 1101) {
        _standardChange(ST_FoodPyramid);
    } else if (id == 2001) {
        GameSettings::goPlayLevel("/Levels/planets", -1, std::vector<int>{GameSettings::currentStoryline});
        _hideZones();
    }
}

void Screen_WorldSelect::_standardChange(unsigned int screenId)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(screenId);
    commitWithStandardFade();
    _hideZones();
}

// Pushes this same screen type again without properties, so the storyline reaches it only through
// GameSettings. Both callers therefore set currentStoryline first. For pobble an explicit slide
// direction is added; otherwise the key is left out.
void Screen_WorldSelect::_teaserChange(bool pobble)
{
    const float W = Torvane::ScreenCoord::sScreenSize.x;
    PropertyList slide;
    slide.setValueForKey("color", Property(Torvane::Color(0, 0, 0, 255)));
    slide.setValueForKey("slideMaskTexture", Property("/Textures/tolvek_transition.jpg"));
    // The height is derived from the width, not from the screen height, which keeps the mask's
    // proportions: a width of 1000 gives 1000 by 2070.
    slide.setValueForKey("slideMaskSize", Property(Torvane::Vector2(W, W * 2.07f)));
    slide.setValueForKey("fontName", Property("outlined"));
    slide.setValueForKey("fontColor", Property(Torvane::Color(34, 124, 158, 255)));
    slide.setValueForKey("fontText", Property(Torvane::TextManager::getString("LOADING")));
    slide.setValueForKey("fontPosition", Property(Torvane::Vector2(0.5f, 0.5f)));
    slide.setValueForKey("fontScale", Property(0.6f));
    if (pobble)
        slide.setValueForKey("slideDirection", Property(3));
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    Torvane::ScreenManager::commitScreenChanges(3, 1.5f, slide);
}

void Screen_WorldSelect::_hideZones()
{
    _sendZone(MID_HideAdZone, 0);
    _sendZone(MID_HideAdZone, 1);
    // messageRx checks this before answering a load report, so a zone that finishes loading after
    // the hide stays hidden.
    mAdZonesHidden = true;
}

void Screen_WorldSelect::_bounce(int widgetId)
{
    // A running bounce is not restarted, and a tap during it makes no second sound. Comparing with
    // exactly zero works because _updateBounce clamps the timer to 0.
    if (mPulseTimer != 0.0f)
        return;
    mPulseWidgetID = widgetId;
    // Has to equal kBounceLength in the frame code, which works out the progress of the bounce
    // from the time left.
    mPulseTimer = 0.5f;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(10, 1.0f, 1.0f);
}

// Nothing is popped, so the chooser stays on the stack below the dialogue.
void Screen_WorldSelect::_openDialogue(const PropertyList& properties)
{
    Torvane::ScreenManager::pushScreen(ST_Dialogue, properties);
    Torvane::ScreenManager::commitScreenChanges();
}

// The tap is logged before the star check, so refused taps are counted too. With no stars the
// player gets a notice and the storyline is left unchanged.
void Screen_WorldSelect::_pressTolvekTeaser()
{
    _bounce(mTolvekTeaserID);
    PropertyList event;
    event.setValueForKey("Event", Property("MiscEvent"));
    event.setValueForKey("TolvekTeaser", Property(1));
    _send(MID_LogAnalyticsEvent, event);
    if (mStoryStarCount == 0) {
        PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Property(0));
        dialogue.setValueForKey("Header", Property(Torvane::TextManager::getString("TOLVEK_TOO_SOON_TITLE")));
        dialogue.setValueForKey("Body", Property(TextFormatter::format(
                                            Torvane::TextManager::getString("TOLVEK_TOO_SOON_BODY"),
                                            {Torvane::TextManager::getString("LP_ONE")})));
        _openDialogue(dialogue);
        _hideZones();
        return;
    }
    // Clears the new-content value only if the badge was on show; otherwise the tap writes nothing
    // to the database.
    if (mTolvekBadgeShown)
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, DatabaseValues{0, "NewTolvekContent"});
    GameSettings::currentStoryline = RururuvoConstants::ST_TOLVEK;
    GameSettings::lastStoryline = RururuvoConstants::ST_TOLVEK;
    // An empty name and index -1 drop the pack chosen earlier, so it is not carried into the new
    // storyline.
    GameSettings::currentLevelPackName = "";
    GameSettings::currentLevelPackIndex = -1;
    _teaserChange(false);
    _hideZones();
}

// Has no star requirement, unlike the Tolvek teaser. It also resets the level index, and leaves
// lastStoryline as it was.
void Screen_WorldSelect::_pressPobbleTeaser()
{
    _bounce(mPobblePackID);
    PropertyList event;
    event.setValueForKey("Event", Property("MiscEvent"));
    event.setValueForKey("PobbleTeaser", Property(1));
    _send(MID_LogAnalyticsEvent, event);
    GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
    GameSettings::currentLevelPackName = "";
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelIndex = -1;
    _teaserChange(true);
    _hideZones();
}

void Screen_WorldSelect::_pressPack(int id)
{
    // Pack ids are consecutive from mFirstPackID: if that is 10, widget 12 is pack index 2.
    const int index = id - mFirstPackID;
    const std::string name = _packName(index);
    // The range test must come before the subscript. An index outside the list is handled like a
    // locked pack.
    if (index >= 0 && index < static_cast<int>(mPackUnlocked.size()) && mPackUnlocked[static_cast<size_t>(index)]) {
        // An unlocked pack without levels can't be played, so it is marked locked here. A later
        // tap then takes the locked path, where _showLockedNotice stays silent for as long as the
        // pack has no levels.
        if (!GameSettings::packContainsLevels(name)) {
            _bounce(id);
            mPackUnlocked[static_cast<size_t>(index)] = false;
            return;
        }
        bool goToLevelSelect = false;
        GameSettings::goPlayPack(name, index, goToLevelSelect);
        // The music fades exactly when a level starts (the grid keeps it).
        if (!goToLevelSelect && GameSettings::musicOn)
            mMusicFadeTimer = 0.25f;
        // The message is sent only when the pack has a row; without one the stored name keeps its
        // earlier value.
        DatabaseIterator album("FB_AlbumName", "LevelPackInfo", "PackName=?", "", DatabaseValues{name});
        if (album.next()) {
            GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
            PropertyList like;
            like.setValueForKey("LevelPackID", Property(GameSettings::currentLevelPackFacebookName));
            _send(MID_LikeFacebookPack, like);
        }
        _hideZones();
        return;
    }
    // The locked pack's name goes into selectedLevelPackName and not currentLevelPackName,
    // although the index field is the shared one.
    GameSettings::selectedLevelPackName = name;
    GameSettings::currentLevelPackIndex = index;
    _bounce(id);
    _showLockedNotice(index);
}

// Also called at the end of a reveal. Shows nothing when no stars are needed, the name is empty or
// the pack has no levels.
void Screen_WorldSelect::_showLockedNotice(int packIndex)
{
    const int stars = _starsNeeded(packIndex);
    const std::string name = _packName(packIndex);
    if (stars < 1 || name.empty() || !GameSettings::packContainsLevels(name))
        return;
    const std::string character = Torvane::TextManager::getString("POBBLE_DUCK_CHARACTER");
    // The arguments are positional and the Japanese text takes them the other way round: for 30
    // stars it gets character then 30, other languages get 30 then character.
    const std::vector<TextFormatter::Argument> arguments =
        Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE
            ? std::vector<TextFormatter::Argument>{character, stars}
            : std::vector<TextFormatter::Argument>{stars, character};
    PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Property(0));
    dialogue.setValueForKey("Header", Property(Torvane::TextManager::getString("PACK_LOCKED_HEADER")));
    dialogue.setValueForKey(
        "Body", Property(TextFormatter::format(Torvane::TextManager::getString("PACK_LOCKED_BODY"), arguments)));
    _openDialogue(dialogue);
}

void Screen_WorldSelect::_pressCalendar()
{
    // The widget id doubles as the row's ID. strftime('%s') turns the start date into seconds
    // since 1970, so 1970-01-02 becomes 86400, which DateText::format receives below.
    DatabaseIterator row("Unlocked, strftime('%s', StartDate)", "LevelPackInfo", "ID=? AND Storyline=?", "",
                         DatabaseValues{mCalendarPromoID, GameSettings::currentStoryline});
    // Without a matching row the tap has no effect, not even a bounce.
    if (!row.next())
        return;
    _bounce(mCalendarPromoID);
    // A nonzero flag opens the link and keeps the chooser as it is. Zero leads to the full-screen
    // alert naming the start date, with the ad zones hidden.
    if (ProgressValue::read(ProgressValue::PV_FLAG, row, 0) != 0) {
        PropertyList link;
        link.setValueForKey("URLName", Property(1));
        _send(MID_OpenLocalizedLink, link);
        return;
    }
    PropertyList alert;
    alert.setValueForKey(
        "Text", Property(DateText::format(Torvane::TextManager::getString("DO_NOT_OPEN"), row.getLongAtIndex(1))));
    Torvane::ScreenManager::pushScreen(ST_FullScreenAlert, alert);
    Torvane::ScreenManager::commitScreenChanges();
    _hideZones();
}

// The stage must be 1 to 6, since it is used as a subscript unchecked. It is remembered because
// messageRx gets only the dialogue's ID and the answer, not the stage asked about.
void Screen_WorldSelect::_openDeveloperDialogue(int stage)
{
    mDebugUnlockStage = stage;
    PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Property(1));
    dialogue.setValueForKey("ID", Property(kDeveloperDialogue));
    dialogue.setValueForKey("Header", Property(kDeveloperStages[stage - 1].header));
    dialogue.setValueForKey("Body", Property(kDeveloperStages[stage - 1].body));
    _openDialogue(dialogue);
}

// Applies one stage's changes and leaves the display alone; messageRx reloads the chooser
// afterwards. An unknown stage does nothing.
void Screen_WorldSelect::_developerYes(int stage)
{
    switch (stage) {
    case 1:
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_UNLOCK_PACKS, {});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_UNLOCK_LEVELS, {});
        break;
    case 2:
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_FINISH_LEVELS, {});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_STAR_LEVELS, {});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_STAR_MYSTERY, {});
        break;
    case 3:
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_UNLOCK_COLLECTIBLES, {});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_COMPLETE_CHALLENGES, {});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_UNLOCK_FOOD, {});
        break;
    case 4: {
        Torvane::AchievementManager* achievements = Torvane::AchievementManager::getInstancePtr();
        // The identifiers are copied first so that reporting, which works on the same manager,
        // can't disturb a loop over its list.
        std::vector<std::string> ids;
        for (const auto& achievement : achievements->mAchievements)
            ids.push_back(achievement.identifier);
        for (const std::string& achievement : ids)
            achievements->reportAchievement(achievement, 100.0f, true);
        break;
    }
    case 5:
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_DEVELOPER_OPEN_FIRST_LEVELS, {});
        break;
    case 6:
        // The reset is requested by message, unlike the other stages, which act directly.
        _send(MID_ResetDatabase);
        break;
    default:
        break;
    }
}

bool Screen_WorldSelect::messageRx(const Torvane::Message& message)
{
    const PropertyList& values = message.mProperties;
    switch (message.mID) {
    case MID_ChooseDialogueYes:
    case MID_ChooseDialogueNo: {
        if (intOf(values, "ID", -1) != kDeveloperDialogue)
            return false;
        const int stage = mDebugUnlockStage;
        if (message.mID == MID_ChooseDialogueYes) {
            // Stage 0 means no question is open, so a yes then changes nothing.
            if (stage >= 1 && stage <= 6) {
                _developerYes(stage);
                reloadChooser();
            }
        } else if (stage >= 1 && stage <= 4) {
            // No moves on to the next offer: 1 to 2, 2 to 3, 3 to 4, 4 to 5. A no at 5 ends the
            // chain by setting the stage to 0.
            _openDeveloperDialogue(stage + 1);
        } else if (stage == 5) {
            mDebugUnlockStage = 0;
        } else if (stage == 6) {
            // Declining the reset still reloads the chooser, this time with UnlockPresent set.
            PropertyList reload;
            reload.setValueForKey("UnlockPresent", Property(1));
            reloadChooser(reload);
        }
        return true;
    }
    case MID_ReportNetworkStatus: {
        const int connected = intOf(values, "IsConnected", 0);
        // A plain status is just recorded. Losing the connection while zones are loaded also marks
        // them unloaded, so _updateZones requests them again once the network is back.
        if (connected != 0 || !mAdZonesLoaded) {
            mNetworkAvailable = connected != 0;
        } else {
            mAdZonesLoaded = false;
            // Sent directly instead of through _hideZones, which would set mAdZonesHidden and keep
            // the zones from showing after a reconnect.
            _sendZone(MID_HideAdZone, 0);
            _sendZone(MID_HideAdZone, 1);
            mNetworkAvailable = false;
        }
        return false;
    }
    case MID_ReportDovelDemoAvailable: {
        Torvane::ScreenManager::popAllScreens();
        // A missing "exists" counts as 0 and leads to the demo screen. The stack has already been
        // emptied, so both branches must push something before the commit.
        if (intOf(values, "exists", 0) == 1) {
            PropertyList transition;
            transition.setValueForKey("UnloadCharacters", Property(1));
            Torvane::ScreenManager::pushScreen(ST_GameTransition, transition);
        } else {
            Torvane::ScreenManager::pushScreen(ST_DovelDemo);
        }
        commitWithStandardFade();
        return true;
    }
    case MID_ReportAdZoneLoaded:
    case MID_ReportAdZoneShown: {
        if (mAdZonesHidden)
            return false;
        const int zone = intOf(values, "zone", -1);
        // Only zones 0 and 1 exist here; a report without a zone reads as -1 and is refused.
        if (zone != 0 && zone != 1)
            return false;
        _sendZone(MID_ShowAdZone, zone);
        return true;
    }
    default:
        return false;
    }
}

} // namespace Rururuvo
