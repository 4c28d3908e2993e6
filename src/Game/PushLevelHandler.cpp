/*
 * Turns a "level" command into a running level. Initialise() registers OnLevelCommand() as the
 * callback; each command then has its id checked, the screens of a level in play popped, and the
 * new level started from "/Levels/" plus the id. The check comes first, so a dropped command
 * leaves the screens as they were.
 */
#include "Game/PushLevelHandler.h"

#include "Game/GameSettings.h"
#include "ScreenManagement/CommandData.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
constexpr unsigned int kPauseOverlay = 5;

} // namespace

void PushLevelHandler::Initialise()
{
    Torvane::PushCommand::Register(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&OnLevelCommand)),
                                   "level", "", "");
}

bool PushLevelHandler::isValidLevelId(const std::string& id)
{
    // The loop below would pass an empty id, which would name the bare "/Levels/" folder.
    if (id.empty())
        return false;
    for (const char c : id) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

void PushLevelHandler::OnLevelCommand(void* data)
{
    if (!data)
        return;
    const auto& command = *static_cast<const Torvane::CommandData*>(data);
    // The id names a file under /Levels: nothing that could reach elsewhere.
    if (!isValidLevelId(command.id)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "PushLevelHandler: level command with an unusable id [%s] dropped\n",
                                command.id.c_str());
        return;
    }
    if (const Torvane::GameScreen* top = Torvane::ScreenManager::peekTop()) {
        // Copied before the pop, because the screen behind the pointer may be gone afterwards.
        // Name 0 pops one screen, the pause overlay up to two; any other top screen is not popped
        // here.
        const unsigned int name = top->mName;
        if (name == kPauseOverlay || name == 0) {
            Torvane::ScreenManager::popScreen(false, false);
            // The level under the pause menu goes too.
            if (name == kPauseOverlay && Torvane::ScreenManager::peekTop())
                Torvane::ScreenManager::popScreen(false, false);
        }
    }
    GameSettings::currentStoryline = 0;
    GameSettings::goPlayLevel("/Levels/" + command.id, -1, std::vector<int>());
}

} // namespace Rururuvo
