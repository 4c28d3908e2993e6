#include "Game/GameSettings.h"

#include "Database/DatabaseIterator.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Message.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

using Torvane::DatabaseIterator;
using Torvane::DatabaseValues;
using Torvane::Property;

namespace Rururuvo {

namespace {

const int kLogAnalyticsEventMessage = 11;
const int kRequestCrossSellSettingsMessage = 116;

struct CrossSellScreen {
    ScreenTypes screen;
    const char* row;
    const char* analyticsName;
    int counter;
};

const CrossSellScreen kScreens[] = {
    {ST_MainMenu, "main_menu", "screen_main_menu", 0},
    {ST_Popup, "result_screen", "screen_level_results", 1},
    {ST_MenuOverlay, "pause_menu", "screen_pause_menu", 2},
};

// A Settings value as a whole 64-bit number; false when the row is missing
// or its text is not one.
bool settingsInt64(const char* name, int64_t& value)
{
    DatabaseIterator it("Value", "Settings", "Name=?", "", DatabaseValues{std::string(name)});
    if (!it.next())
        return false;
    const std::string text = it.getStringAtIndex(0);
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    value = parsed;
    return true;
}

std::string crossSellQuery()
{
    const int totalStars = 3 * (GameSettings::getTotalLevelCount(RururuvoConstants::ST_TOLVEK, true) +
                                GameSettings::getTotalLevelCount(RururuvoConstants::ST_LOST_LEVELS, true) +
                                GameSettings::getTotalLevelCount(RururuvoConstants::ST_POBBLE, true)) +
                           GameSettings::getTotalLevelCount(RururuvoConstants::ST_MYSTERY, true);
    const std::pair<const char*, std::string> parameters[] = {
        {"total_stars", std::to_string(totalStars)},
        {"consec_days", std::to_string(GameSettings::getConsecutiveDaysPlayed())},
        {"last_level_pobble", GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_POBBLE)},
        {"last_level_tolvek", GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_TOLVEK)},
        {"last_level_mystery", GameSettings::getFurthestLevelInStoryline(RururuvoConstants::ST_MYSTERY)},
        {"FB_logged_in", GameSettings::getFacebookLoggedIn() ? "1" : "0"},
        {"allowed_FB_post", GameSettings::getAllowFacebookPublishing() == 1 ? "1" : "0"},
        {"using_cloud", GameSettings::getCloudSyncSetting() ? "1" : "0"},
        {"lang", Torvane::TextManager::getISOCodeForCurrentLanguage()},
        {"guid", std::to_string(GameSettings::getGUID())},
    };
    std::string query;
    for (const auto& parameter : parameters) {
        query += query.empty() ? "?" : "&";
        query += parameter.first;
        query += '=';
        query += Torvane::StringHelper::percentEncodeQueryValue(parameter.second);
    }
    return query;
}

void requestCrossSellSettingsWhenDue()
{
    // Without a configured service there is nobody to ask.
    if (RururuvoConstants::IAP_AD_SERVER.empty())
        return;
    int64_t stored = 0;
    int64_t interval = 0;
    if (!settingsInt64("LastTimeUpdateADServer", stored) || !settingsInt64("UpdateADServerInterval", interval))
        return;
    const int64_t now = Torvane::DateTime::getCurrentUnixLocalTime();
    // The last refresh is written as now: one stored after now counts as now
    // and is put back to it, so that the next is due one interval on rather
    // than at the time stored.
    const int64_t lastUpdate = ProgressValue::counted(ProgressValue::PV_LOCAL_TIME, stored);
    if (stored > lastUpdate)
        GameSettings::updateSettingsDatabaseEntry("LastTimeUpdateADServer", std::to_string(lastUpdate));
    // Stored values come from the database: a sum past the range is never due.
    int64_t due = 0;
    if (__builtin_add_overflow(lastUpdate, interval, &due) || due >= now)
        return;
    Torvane::Message request(Torvane::MC_APPLICATION, kRequestCrossSellSettingsMessage);
    request.mProperties.setValueForKey("IAPADUrl", Property(RururuvoConstants::IAP_AD_SERVER + crossSellQuery()));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(request);
}

} // namespace

bool GameSettings::showIAPADAndUpdateServer(ScreenTypes screen)
{
    bool shown = false;
    const CrossSellScreen* entry = nullptr;
    for (const CrossSellScreen& candidate : kScreens)
        if (candidate.screen == screen)
            entry = &candidate;

    if (entry) {
        currentADScreen = entry->analyticsName;
        bool show = false;
        std::string prefer;
        int flavour = 0;
        int interval = 0;
        {
            DatabaseIterator it("Show,PreferAD,Flavor,Interval", "ADSettings", "ScreenName=?", "",
                                DatabaseValues{std::string(entry->row)});
            if (it.next()) {
                show = it.getBoolAtIndex(0);
                prefer = it.getStringAtIndex(1);
                flavour = it.getIntAtIndex(2);
                interval = it.getIntAtIndex(3);
            }
        }
        if (show) {
            int& times = ADShownTimes[entry->counter];
            if (times == 1) {
                const int storyline = prefer == "VerarovAroz" ? 3 : 1;
                const std::string type = storyline == 1 ? "iap_tolvek_advertisement" : "iap_mystery_advertisement";
                currentADStoryLine = storyline;
                currentADFlavor = flavour;
                NotificationSingleton::getInstancePtr()->notifyIAPAdNotification(type, storyline, flavour);

                Torvane::Message impression(Torvane::MC_APPLICATION, kLogAnalyticsEventMessage);
                impression.mProperties.setValueForKey("Event", Property("test_impression"));
                impression.mProperties.setValueForKey("device_id", Property("NULL"));
                impression.mProperties.setValueForKey("player_id", Property("NULL"));
                impression.mProperties.setValueForKey("test", Property(type));
                impression.mProperties.setValueForKey("variant", Property(std::to_string(flavour)));
                impression.mProperties.setValueForKey("control", Property(0));
                Torvane::BroadcastManager::getInstancePtr()->messageTx(impression);
                shown = true;
            }
            const int old = times;
            times = old >= interval ? 1 : old + 1;
        }
    }

    if (screen != ST_MainMenu)
        requestCrossSellSettingsWhenDue();
    return shown;
}

void GameSettings::hideIAPADBanners()
{
    NotificationSingleton::getInstancePtr()->hideIAPAdNotification();
}

} // namespace Rururuvo
