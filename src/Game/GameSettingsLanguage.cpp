/*
 * Switches the game's language and works out the player's age group. nextLanguage and
 * setCurrentLanguage apply a language through useLanguage and then store it as a setting, while
 * useLanguage alone stores nothing. The age group comes from a table of bands and is cached.
 */
#include "Game/GameSettings.h"

#include "Game/AgeGroups.h"

#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"

using Torvane::Language;
using Torvane::TextManager;

namespace Rururuvo {

namespace {

const int kReloadLocalizationMessage = 76;

// Age bands: the first band whose upper age is at least the player's age.
struct AgeBand {
    int upToAge;
    int group;
};
// Must stay in ascending order, as the first match wins: age 10 passes 3, 6 and 9, stops at 12 and
// gives group 4.
const AgeBand kAgeBands[] = {
    {3, 1}, {6, 2}, {9, 3}, {12, 4}, {15, 5}, {17, 6}, {24, 7}, {34, 8}, {44, 9}, {54, 10}, {64, 11},
};
const int kOldestGroup = 12;

} // namespace

bool GameSettings::languageIsSupported(Language& language)
{
    for (Language offered : mLanguageList) {
        if (offered == language)
            return true;
    }
    return false;
}

void GameSettings::nextLanguage()
{
    // Starting at 0 sends a current language missing from the list to the first entry.
    int next = 0;
    for (int i = 0; i < mLanguageCount; ++i) {
        if (mLanguageList[i] == TextManager::mCurrentLanguage) {
            next = i + 1 < mLanguageCount ? i + 1 : 0;
            break;
        }
    }
    setCurrentLanguage(mLanguageList[next]);
}

void GameSettings::setCurrentLanguage(Language language)
{
    useLanguage(language);
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LANGUAGE,
                                Torvane::DatabaseValues{TextManager::languageToString(language), "PreferredLanguage"});
}

void GameSettings::useLanguage(Language language)
{
    if (language == TextManager::mCurrentLanguage)
        return;
    // Set before the broadcast so that listeners reloading their text find the new language.
    TextManager::mCurrentLanguage = language;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(
        Torvane::Message(Torvane::MC_APPLICATION, kReloadLocalizationMessage));
    reloadGameFonts();
}

int GameSettings::getAgeGroup()
{
    // Only a positive group is cached; a negative age gives 0 and is worked out again on each
    // call.
    if (mAgeGroup > 0)
        return mAgeGroup;
    mAgeGroup = ageGroupForAge(currentAge);
    return mAgeGroup;
}

int ageGroupForAge(int age)
{
    if (age < 0)
        return 0;
    for (const AgeBand& band : kAgeBands) {
        if (age <= band.upToAge)
            return band.group;
    }
    return kOldestGroup;
}

} // namespace Rururuvo
