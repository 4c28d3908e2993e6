/*
 * Decides what presses and messages do on the hub. A press is matched to a locked button, a fixed
 * button or a panel row, and a panel then opens its note, enters its storyline or asks the host
 * about the demo. That last path goes on in messageRx, where a report either starts the transition
 * or shows the demo screen. Screen changes are queued by push and pop and take effect at the
 * commit.
 */
#include "Screens/Choosers/Screen_Hub.h"

#include "Screens/Base/HostMessage.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

// handleEvent walks these in rising action order and subtracts the template id, so a further kind
// of pressable panel widget needs an entry here.
const std::map<Screen_Hub::HubAction, Screen_Hub::WidgetName> Screen_Hub::HUB_ACTION_TO_WIDGET_REF_MAP = {
    {HA_MAIN_PICTURE, WN_MAIN_PICTURE},
    {HA_TEXT_BUTTON, WN_TEXT_BUTTON},
    {HA_ALERT_BADGE, WN_ALERT_BADGE},
};

namespace {

const char* const kDemoLevel = "/Levels/ranger_k";
const char* const kFirstPack = "LP_ONE";
// The what's-new note counts this many levels for every mystery pack.
const int kLevelsPerMysteryPack = 20;
const int kWhatsNewDialogue = 18;
const int kGiftDialogue = 5;

int intValue(const Torvane::PropertyList& properties, const char* key, int fallback)
{
    const Torvane::Property* value = properties.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

} // namespace

// The locked test comes first and compares pointers, so a greyed text button does not reach the
// panel lookup below.
void Screen_Hub::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget* widget)
{
    if (mLockedButtons.count(widget)) {
        // A locked storyline only brings the column back to its top.
        if (auto* view = dynamic_cast<Torvane::Widget_ScrollableGroup*>(mWidgetMgr->getWidget(SCROLL_VIEW)))
            view->dollyTo(Torvane::Vector2(0.0f, -1.0f), 0.25f);
        return;
    }
    if (widgetId == BOBBING_BUTTON) {
        GameSettings::goPlayLevel(kDemoLevel, -1, std::vector<int>());
        return;
    }
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
        return;
    }
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "Press value: %i\n", widgetId - 3000);
    // Widget 3302 gives 1302, then 302, then 2 for the three bases; with row IDs below 100 just
    // the last can match. The text button 3002 gives 1002 and then 2.
    for (const auto& [action, base] : HUB_ACTION_TO_WIDGET_REF_MAP) {
        const int id = widgetId - base;
        auto info = mButtonInfos.find(id);
        if (info == mButtonInfos.end())
            continue;
        if (action == HA_ALERT_BADGE)
            _openWhatsNew(id, info->second);
        else
            _enterStoryline(widgetId, id, info->second);
        return;
    }
}

// Logs the press, counts levels for the mystery storyline and pushes the note without popping the
// hub, which stays beneath it.
void Screen_Hub::_openWhatsNew(int id, const ButtonInfo& info)
{
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("MiscEvent"));
    event.setValueForKey("WhatsNewAlertID", Torvane::Property(id));
    event.setValueForKey("ScreenName", Torvane::Property("Screen_Hub"));
    sendToHost(MID_LogAnalyticsEvent, event);

    GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
    int levels = 0;
    Torvane::DatabaseIterator packs("PackName, PackType", "LevelPackInfo", "ID >= 0 AND Storyline == ?", "",
                                    Torvane::DatabaseValues{static_cast<int>(RururuvoConstants::ST_MYSTERY)});
    while (packs.next()) {
        const int type = packs.getIntAtIndex(1);
        // Each qualifying pack adds a flat 20 whatever its real number of levels: three packs make
        // 60.
        if ((type == 0 || type == 3) && GameSettings::packContainsLevels(packs.getStringAtIndex(0)))
            levels += kLevelsPerMysteryPack;
    }

    // The note stays: the badge shows again until the panel itself is pressed.
    Torvane::PropertyList note;
    // Differs from the gift's ID 5, so an answer carrying it takes messageRx's other-dialogue
    // branch.
    note.setValueForKey("ID", Torvane::Property(kWhatsNewDialogue));
    note.setValueForKey("DialogueType", Torvane::Property(0));
    note.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("WHATS_NEW")));
    note.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString(info.mAlertText)));
    note.setValueForKey("NumberOfLevels", Torvane::Property(levels));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, note);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_Hub::_enterStoryline(int widgetId, int id, const ButtonInfo& info)
{
    // Stored before the branches, so the demo panel and others without a storyline are recorded
    // too.
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_HUB_ALERT_SEEN, Torvane::DatabaseValues{id});
    if (info.mStoryline == -1) {
        // With the demo panel at 85, its widgets are 3085 and 2085. Other panels of storyline -1
        // do nothing further. The hub stays up until a report reaches messageRx.
        if (widgetId - WN_TEXT_BUTTON == mDovelDemoPanelID || widgetId - WN_MAIN_PICTURE == mDovelDemoPanelID)
            sendToHost(MID_CheckDovelDemoDownloaded);
        return;
    }
    GameSettings::currentStoryline = info.mStoryline;
    if (info.mStoryline == RururuvoConstants::ST_POBBLE && GameSettings::getStarCount() == 0) {
        // Before the first Pobble star the first pack starts at once.
        Torvane::DatabaseIterator pack("FB_AlbumName", "LevelPackInfo", "PackName=?", "",
                                       Torvane::DatabaseValues{std::string(kFirstPack)});
        // The row feeds the album name and the host message; if it is absent the first pack still
        // starts.
        if (pack.next()) {
            GameSettings::currentLevelPackFacebookName = pack.getStringAtIndex(0);
            Torvane::PropertyList like;
            like.setValueForKey("LevelPackID", Torvane::Property(GameSettings::currentLevelPackFacebookName));
            sendToHost(MID_LikeFacebookPack, like);
        }
        bool goToLevelSelect = false;
        GameSettings::goPlayPack(kFirstPack, 0, goToLevelSelect);
        return;
    }
    // The old stack is emptied before the push, so world select does not sit on top of the hub.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

void Screen_Hub::pushDovelDemoScreen()
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_DovelDemo);
    commitWithStandardFade();
}

// Goes to the transition screen with UnloadCharacters set to 1, where pushDovelDemoScreen goes
// straight to ST_DovelDemo.
void Screen_Hub::_leaveForDemo()
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::PropertyList unload;
    unload.setValueForKey("UnloadCharacters", Torvane::Property(1));
    Torvane::ScreenManager::pushScreen(ST_GameTransition, unload);
    commitWithStandardFade();
}

// Returns true for the gift answer and the two demo reports, false for the rest. A message without
// an ID reads as -1, so it cannot pass for the gift dialogue.
bool Screen_Hub::messageRx(const Torvane::Message& message)
{
    const int id = intValue(message.mProperties, "ID", -1);
    switch (message.mID) {
    case MID_ChooseDialogueYes:
    case MID_ChooseDialogueNo: {
        if (id != kGiftDialogue) {
            // Some other dialogue was answered: the hub is back to no storyline.
            GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
            return false;
        }
        const bool yes = message.mID == MID_ChooseDialogueYes;
        Torvane::PropertyList event;
        event.setValueForKey("Event", Torvane::Property("MiscEvent"));
        event.setValueForKey("GiftApp", Torvane::Property(yes ? 1 : 0));
        sendToHost(MID_LogAnalyticsEvent, event);
        if (yes) {
            Torvane::PropertyList link;
            link.setValueForKey("URLName", Torvane::Property(2));
            sendToHost(MID_OpenLink, link);
        }
        return true;
    }
    case MID_ReportDovelDemoAvailable:
        // A missing "exists" reads as 0, so an incomplete report shows the demo screen instead of
        // starting the transition; the size check below works alike.
        if (intValue(message.mProperties, "exists", 0) == 1)
            _leaveForDemo();
        else
            pushDovelDemoScreen();
        return true;
    case MID_ReportDownloadSizeChecked:
        if (intValue(message.mProperties, "sizeCheckPassed", 0) == 1)
            _leaveForDemo();
        else
            pushDovelDemoScreen();
        return true;
    default:
        return false;
    }
}

} // namespace Rururuvo
