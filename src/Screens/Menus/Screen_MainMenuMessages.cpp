/*
 * Answers the messages that reach the main menu: dialogue choices, version and build reports,
 * network status and the ad zones. messageRx sorts them, and handlers either act at once or set a
 * timer or flag that _updateMenu picks up on a later frame. Dialogues are pushed with an ID, which
 * _dialogueAnswer uses to tell which question was answered. The rating prompt keeps its state in
 * the player database, while the reward prompt is guarded by members and a counter in
 * GameSettings.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Text/TextManager.h"

#include <algorithm>
#include <cstdint>

namespace Rururuvo {

using namespace MainMenuSupport;

namespace {

// The ID in an answer is matched against these, so they must differ from the IDs other screens use
// for their dialogues.
enum DialogueIds : int {
    DIALOGUE_SECRET_LEVEL = 3,
    DIALOGUE_RATE = 4,
    DIALOGUE_VIDEO_CHANNEL = 21,
    DIALOGUE_REWARD_LEVEL = 24,
};

// Stores 0 as the row's value, which makes the eligibility check in _networkStatus fail from then
// on.
void stopRatePrompt()
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {0, "RateMePromptEligible"});
}

Torvane::PropertyList televisionEvent()
{
    return list({{"Event", Torvane::Property("navigation_action")},
                 {"button_pressed", Torvane::Property("pobble_tv")},
                 {"from_location", Torvane::Property("screen_mainmenu")}});
}

} // namespace

// Returning true claims the message; false lets other receivers have it too. Reports that may
// interest others, such as network status, are handled here and still return false.
bool Screen_MainMenu::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ChooseDialogueYes:
    case MID_ChooseDialogueNo:
    case MID_ChooseDialogueLater:
        return _dialogueAnswer(message);
    case MID_ReportVersionString:
        // True only while _finishedLoadingWidgets is sending its own request, so a report meant
        // for someone else passes by untouched.
        if (!mAwaitingVersion)
            return false;
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(99)))
            if (const Torvane::Property* version = message.mProperties.getValueForKey("version"))
                label->setText(version->asString());
        return true;
    case MID_ReportBuildInfo:
        _showBuildInfo(message);
        return true;
    case MID_ReportGameCenterAuthStarted:
        send(MID_RegisterForPush);
        return true;
    case MID_ReportPushRegistered:
        return true;
    case MID_ReportDatabaseUpdateSteps:
        _reportedUpdateSteps(message);
        return false;
    case MID_ReportNetworkStatus:
        _networkStatus(message);
        return false;
    case MID_OfferRewardLevel:
        _offerRewardLevel();
        return false;
    case MID_ReportRewardZoneReady:
        // Zero starts the growing animation in _updateMenu, which also asks for the zone to be
        // shown.
        mRewardZoneTime = 0.0f;
        return false;
    case MID_ReportAdZoneShown: {
        int zone = 0;
        // The view is logged once for this menu however often the zone is shown, while clicks
        // below are logged each time.
        if (intProperty(message.mProperties, "zone", zone) && zone == 2 && !mRewardZoneViewLogged) {
            mRewardZoneViewLogged = true;
            send(MID_LogAnalyticsEvent, rewardEvent("viewed"));
        }
        return false;
    }
    case MID_ReportAdZoneClicked: {
        int zone = 0;
        if (intProperty(message.mProperties, "zone", zone) && zone == 2)
            send(MID_LogAnalyticsEvent, rewardEvent("clicked"));
        return false;
    }
    default:
        return false;
    }
}

// Handles the answer if its ID belongs to this menu and returns whether it did. Yes and no are
// tested separately because Later is neither, and each case decides what that leaves unchanged.
bool Screen_MainMenu::_dialogueAnswer(const Torvane::Message& message)
{
    int id = 0;
    if (!intProperty(message.mProperties, "ID", id))
        return false;
    // Answers to other screens' dialogues must reach their receivers.
    if (id != DIALOGUE_SECRET_LEVEL && id != DIALOGUE_RATE && id != DIALOGUE_VIDEO_CHANNEL &&
        id != DIALOGUE_REWARD_LEVEL)
        return false;
    const bool yes = message.mID == MID_ChooseDialogueYes;
    const bool no = message.mID == MID_ChooseDialogueNo;
    switch (id) {
    case DIALOGUE_SECRET_LEVEL:
        // The level is started by _updateMenu three updates later, not from inside the message
        // handler. Later changes neither the countdown nor the chosen level.
        if (yes)
            mSecretLevelCountdown = 3;
        else if (no)
            mSecretLevel = 0;
        break;
    case DIALOGUE_RATE:
        // Either clear answer ends the prompting for good. Later stores nothing, so the prompt can
        // return once the raised threshold is passed.
        if (yes || no) {
            send(MID_LogAnalyticsEvent,
                 list({{"Event", Torvane::Property("MiscEvent")}, {"RatePrompt", Torvane::Property(yes ? 1 : 0)}}));
            stopRatePrompt();
        }
        if (yes)
            send(MID_OpenLink, list({{"URLName", Torvane::Property(3)}}));
        break;
    case DIALOGUE_VIDEO_CHANNEL:
        if (yes) {
            send(MID_LogAnalyticsEvent, televisionEvent());
            send(MID_OpenVideoChannel);
        }
        break;
    case DIALOGUE_REWARD_LEVEL:
        if (yes) {
            GameSettings::goPlayRewardLevel();
            send(MID_AnnounceRewardLevelPlay);
            send(MID_LogAnalyticsEvent, rewardEvent("level_play"));
            mRewardPromptOpen = false;
        } else if (no) {
            mRewardPromptOpen = false;
            send(MID_LogAnalyticsEvent, rewardEvent("level_play_cancel"));
            // _offerRewardLevel refuses while this count is above zero, so declining holds back
            // the next offer.
            GameSettings::menuEntriesUntilPopup = 4;
        }
        break;
    default:
        break;
    }
    return true;
}

// Pushing only queues the dialogue; the commit applies the change.
void Screen_MainMenu::_pushDialogue(const Torvane::PropertyList& properties)
{
    Torvane::ScreenManager::pushScreen(ST_Dialogue, properties);
    Torvane::ScreenManager::commitScreenChanges();
}

// Runs on each network report. It may first ask for a rating, then shows or hides the two ad zones
// to match the connection.
void Screen_MainMenu::_networkStatus(const Torvane::Message& message)
{
    // A report without the key leaves this at 0 and so counts as offline.
    int connected = 0;
    intProperty(message.mProperties, "IsConnected", connected);

    int eligible = 0;
    int available = 0;
    // The checks run from left to right and stop at the first failure, so the database is read
    // only with the feature on and a connection. A missing row counts as a no.
    if (GameSettings::enabledFeatures[4] && connected != 0 && playerDataValue("RateMePromptEligible", eligible) &&
        eligible != 0 && settingsValue("RateAppAvailable", available) && available != 0) {
        const int finished = GameSettings::sumProgress(ProgressValue::PV_COUNT, "TimesFinished", "LevelInfo", "");
        int64_t threshold = 0;
        // The total must exceed the threshold. With a threshold of 10 and 11 finishes the prompt
        // appears and 21 is stored, so the next one needs 22.
        if (playerDataProgress("RateMePromptNumToPrompt", ProgressValue::PV_COUNT, threshold) && threshold < finished) {
            // Held to the top of a count: the finished total itself may be there.
            const int64_t next = std::min<int64_t>(static_cast<int64_t>(finished) + 10, 2147483647);
            // Stored before the dialogue opens, so the wait for more finishes applies even if the
            // player picks Later or gives no answer.
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE,
                                        {static_cast<long long>(next), "RateMePromptNumToPrompt"});
            _pushDialogue(list({{"ID", Torvane::Property(DIALOGUE_RATE)},
                                {"DialogueType", Torvane::Property(2)},
                                {"Header", Torvane::Property(Torvane::TextManager::getString("RATE_TITLE"))},
                                {"Body", Torvane::Property(Torvane::TextManager::getString("RATE_PROMPT"))}}));
        }
    }

    // Zone 2 also needs a level list that isn't empty, the same condition _updateMenu uses; zone 3
    // needs only the connection and an uncovered menu.
    if (connected == 0 || mCovered) {
        send(MID_HideAdZone, list({{"zone", Torvane::Property(2)}}));
        send(MID_HideAdZone, list({{"zone", Torvane::Property(3)}}));
    } else {
        if (!GameSettings::getLevelList().empty())
            send(MID_ShowAdZone, list({{"zone", Torvane::Property(2)}}));
        send(MID_ShowAdZone, list({{"zone", Torvane::Property(3)}}));
    }
}

// Refuses while a prompt is already open, a transition runs, loading isn't done or the count of
// menu entries is still above zero. A refused offer is dropped, not kept for later.
void Screen_MainMenu::_offerRewardLevel()
{
    if (mRewardPromptOpen || Torvane::ScreenManager::isTransitioning() || !mLoadingDone ||
        GameSettings::menuEntriesUntilPopup > 0)
        return;
    // Set before the push, so a second offer can't stack another dialogue. It also pauses the ad
    // zone polling in _updateMenu.
    mRewardPromptOpen = true;
    _pushDialogue(list({{"DialogueType", Torvane::Property(1)},
                        {"ID", Torvane::Property(DIALOGUE_REWARD_LEVEL)},
                        {"Header", Torvane::Property(Torvane::TextManager::getString("REWARD_LEVEL_AVAIL_HEADING"))},
                        {"Body", Torvane::Property(Torvane::TextManager::getString("REWARD_LEVEL_AVAIL_DESC"))}}));
    send(MID_LogAnalyticsEvent, rewardEvent("level_available"));
}

// Shows the build's version, pack counts and database version in a dialogue. With version 1.2, 5
// and 3 packs and database 7, the body has the lines "1.2", "5 Pobble, 3 Tolvek Chapters" and "DB
// Version: 7".
void Screen_MainMenu::_showBuildInfo(const Torvane::Message& message)
{
    // Pack 0 and packs of type 1 are left out, so the total can differ from the number of icons on
    // the menu.
    const int pobblePacks =
        Torvane::DatabaseManager::numResults("ID", "LevelPackInfo", "ID> 0 AND PackType<>1 AND Storyline=0");
    const int tolvekPacks =
        Torvane::DatabaseManager::numResults("ID", "LevelPackInfo", "ID> 0 AND PackType<>1 AND Storyline=1");
    // Stays -1 when the setting has no row, as settingsValue writes only on success.
    int databaseVersion = -1;
    settingsValue("DatabaseVersion", databaseVersion);

    const Torvane::Property* version = message.mProperties.getValueForKey("version");
    const Torvane::Property* header = message.mProperties.getValueForKey("buildInfo");
    const std::string body = (version ? version->asString() : std::string()) + "\n" + std::to_string(pobblePacks) +
                             " Pobble, " + std::to_string(tolvekPacks) + " Tolvek Chapters" + "\nDB Version: " +
                             std::to_string(databaseVersion);
    _pushDialogue(list({{"DialogueType", Torvane::Property(0)},
                        {"Header", Torvane::Property(header ? header->asString() : std::string())},
                        {"Body", Torvane::Property(body)}}));
}

} // namespace Rururuvo
