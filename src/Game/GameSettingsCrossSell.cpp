/*
 * Decides whether a visit to one of three screens shows a cross-sell notice, and asks for fresh
 * notice settings when they are due. A visit reads the screen's ADSettings row, and a counter per
 * screen in ADShownTimes spaces the notices out. A shown notice is also reported as an analytics
 * event. The refresh works from two settings rows, the last update and the interval, and goes out
 * as a broadcast message carrying the full request address.
 */
#include "Game/GameSettings.h"

#include "Database/DatabaseIterator.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Message.h"

#include <cstdint>
#include <optional>
#include <string>

using Torvane::DatabaseIterator;
using Torvane::DatabaseValues;
using Torvane::Property;

namespace Rururuvo {

namespace {

const int kLogAnalyticsEventMessage = 11;
const int kRequestCrossSellSettingsMessage = 116;

// Ties a screen to its ADSettings row, to the name kept in currentADScreen and to its counter. The
// counter is an index into ADShownTimes, which has three slots, so it must stay within 0 to 2.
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

std::string crossSellQuery()
{
    // Mystery levels count one star and the others three: 60 levels in the first three storylines
    // and 5 mystery levels give 3 * 60 + 5 = 185.
    const int totalStars = 3 * (GameSettings::getTotalLevelCount(RururuvoConstants::ST_TOLVEK, true) +
                                GameSettings::getTotalLevelCount(RururuvoConstants::ST_LOST_LEVELS, true) +
                                GameSettings::getTotalLevelCount(RururuvoConstants::ST_POBBLE, true)) +
                           GameSettings::getTotalLevelCount(RururuvoConstants::ST_MYSTERY, true);
    // Parameters go out in this order. The publishing setting is compared with 1 because it is -1
    // without a row, which must be sent as "0".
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
        // The query is empty only before the first parameter, so the result begins like
        // "?total_stars=185&consec_days=4". Only values are encoded; a new parameter name must
        // need no encoding.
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
    const int64_t now = Torvane::DateTime::getCurrentUnixLocalTime();
    // Each value is mended to one the game writes and written back, so that
    // no copy stops the refresh for good. The last refresh is written as now:
    // one missing, damaged or out of range (after now too) begins anew as now,
    // and the next is due one interval on.
    const std::optional<int64_t> storedUpdate = GameSettings::readSettingsDatabaseIntValue("LastTimeUpdateADServer");
    // Both values are read before either is mended, so a failed read of one leaves the other as it
    // was too.
    const std::optional<int64_t> storedInterval = GameSettings::readSettingsDatabaseIntValue("UpdateADServerInterval");
    // Unread, the file may hold a refresh of its own: nothing is mended or asked.
    if (!storedUpdate || !storedInterval)
        return;
    int64_t lastUpdate = *storedUpdate;
    // A value that counted() would alter is not one the game writes. The -1 of a missing row is
    // caught by the same test.
    if (lastUpdate != ProgressValue::counted(ProgressValue::PV_LOCAL_TIME, lastUpdate)) {
        lastUpdate = now;
        GameSettings::updateSettingsDatabaseEntry("LastTimeUpdateADServer", std::to_string(lastUpdate));
    }
    // The interval is the service's word within its range; anything else says
    // nothing the game can keep to, so the seed's interval stands in.
    int64_t interval = *storedInterval;
    if (interval != ProgressValue::counted(ProgressValue::PV_REFRESH_INTERVAL, interval)) {
        interval = RururuvoConstants::IAP_AD_SERVER_UPDATE_DEFAULT;
        GameSettings::updateSettingsDatabaseEntry("UpdateADServerInterval", std::to_string(interval));
    }
    // Due only once the interval has fully passed: with a last update at 1000 and an interval of
    // 600, a call at 1600 returns and one at 1601 asks.
    if (lastUpdate + interval >= now)
        return;
    // Sending does not move LastTimeUpdateADServer on, so later calls ask again until that row
    // holds a newer time.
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

    // A screen without an entry shows nothing and leaves the counters and currentADScreen alone,
    // but still reaches the refresh below.
    if (entry) {
        currentADScreen = entry->analyticsName;
        bool show = false;
        std::string prefer;
        int flavour = 0;
        int interval = 0;
        {
            // The inner block ends the iterator before the notice is sent and before the refresh
            // reads and writes settings. The indexes below follow the column order given here.
            // Without a row, show stays false.
            DatabaseIterator it("Show,PreferAD,Flavor,Interval", "ADSettings", "ScreenName=?", "",
                                DatabaseValues{std::string(entry->row)});
            if (it.next()) {
                show = it.getBoolAtIndex(0);
                prefer = it.getStringAtIndex(1);
                flavour = it.getIntAtIndex(2);
                interval = it.getIntAtIndex(3);
            }
        }
        // A switched-off row also stops the counter, so the rotation resumes where it stood when
        // the row is switched on again.
        if (show) {
            int& times = ADShownTimes[entry->counter];
            // The notice falls on the visit that finds the counter at 1. With an interval of 3 the
            // counter runs 1, 2, 3, 1, so every third visit shows it; with an interval of 1 or
            // less it returns to 1 each time and every visit does.
            if (times == 1) {
                // Any other preference, an empty one included, falls to storyline 1.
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
            // Using >= rather than == lets the counter wrap even when the stored interval has been
            // lowered beneath it: at 5 with a new interval of 3, it goes straight back to 1.
            times = old >= interval ? 1 : old + 1;
        }
    }

    if (screen != ST_MainMenu)
        requestCrossSellSettingsWhenDue();
    return shown;
}

// Hides the notice only; the counters and the currentAD members keep their values, so the rotation
// is not disturbed.
void GameSettings::hideIAPADBanners()
{
    NotificationSingleton::getInstancePtr()->hideIAPAdNotification();
}

} // namespace Rururuvo
