#pragma once

#include "Utilities/Message.h"

#include <string>

namespace Torvane {

// Announces an achievement's progress on the bus (category MC_APPLICATION,
// id MID_AchievementUnlocked).
class Message_AchievementUnlocked : public Message {
public:
    enum { MID_AchievementUnlocked = 0 };

    static const std::string kPropAchievementIdentifier;
    static const std::string kPropAchievementPercent;

    Message_AchievementUnlocked(const std::string& identifier, float percent);
};

} // namespace Torvane
