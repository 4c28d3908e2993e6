/*
 * Turns a counter name from a hub row into a number by comparing it with fixed names and calling
 * the matching GameSettings or database count. The text of the name picks a branch and is not put
 * into a query; the table names are literals here. A name that fits no branch is logged and
 * refused.
 */
#include "Screens/Choosers/HubCounters.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Utilities/Logger.h"

#include <cstring>

namespace Rururuvo {

namespace {

const char* const kStarsPrefix = "STARS_";
const char* const kStarsMaxPrefix = "STARS_MAX_";

// "0".."3" as a storyline; false for anything else.
bool storylineSuffix(const std::string& name, size_t prefixLength, int& storyline)
{
    // Exactly one character may follow the prefix, so "STARS_2" gives 2, while "STARS_4" and
    // "STARS_12" are refused. "STARS_MAX_2" cannot pass as a plain STARS_ name for the same
    // reason.
    if (name.size() != prefixLength + 1 || name[prefixLength] < '0' || name[prefixLength] > '3')
        return false;
    storyline = name[prefixLength] - '0';
    return true;
}

int countRows(const char* table, bool onlyUnlocked)
{
    // Found counts go through the Unlocked flags, totals count the table's rows.
    if (onlyUnlocked)
        return GameSettings::sumProgress(ProgressValue::PV_FLAG, "Unlocked", table, "");
    return Torvane::DatabaseManager::numResults("ID", table, "");
}

} // namespace

const std::vector<std::string>& HubCounters::names()
{
    static const std::vector<std::string> all = {
        "STARS_0",           "STARS_1",           "STARS_2",          "STARS_3",
        "STARS_MAX_0",       "STARS_MAX_1",       "STARS_MAX_2",      "STARS_MAX_3",
        "COLLECTIBLES_FOUND", "COLLECTIBLES_TOTAL", "FOOD_FOUND",       "FOOD_TOTAL",
    };
    return all;
}

bool HubCounters::value(const std::string& name, int& result)
{
    using RururuvoConstants::StorylineType;
    int storyline = 0;
    if (name.rfind(kStarsMaxPrefix, 0) == 0 && storylineSuffix(name, std::strlen(kStarsMaxPrefix), storyline)) {
        result = GameSettings::getTotalStarCount(static_cast<StorylineType>(storyline));
        return true;
    }
    if (name.rfind(kStarsPrefix, 0) == 0 && storylineSuffix(name, std::strlen(kStarsPrefix), storyline)) {
        result = GameSettings::getStarCount(static_cast<StorylineType>(storyline));
        return true;
    }
    if (name == "COLLECTIBLES_FOUND" || name == "COLLECTIBLES_TOTAL") {
        result = countRows("CollectibleInfo", name == "COLLECTIBLES_FOUND");
        return true;
    }
    if (name == "FOOD_FOUND" || name == "FOOD_TOTAL") {
        result = countRows("FoodInfo", name == "FOOD_FOUND");
        return true;
    }
    // result is left untouched here, so a caller must test the return value before using it.
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                            "HubInfo: counter \"%s\" is not a known counter name; refused\n", name.c_str());
    return false;
}

} // namespace Rururuvo
