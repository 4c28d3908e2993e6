/*
 * Builds an application message carrying an achievement's identifier and percent as properties,
 * which receivers look up under the two keys defined here, whatever the percent is.
 */
#include "Utilities/Message_AchievementUnlocked.h"

namespace Torvane {

const std::string Message_AchievementUnlocked::kPropAchievementIdentifier = "ach_identifier";
const std::string Message_AchievementUnlocked::kPropAchievementPercent = "ach_percent";

Message_AchievementUnlocked::Message_AchievementUnlocked(const std::string& identifier, float percent)
    : Message(MC_APPLICATION, MID_AchievementUnlocked)
{
    mProperties.setValueForKey(kPropAchievementIdentifier, Property(identifier));
    mProperties.setValueForKey(kPropAchievementPercent, Property(percent));
}

} // namespace Torvane
