/*
 * Opens screens by name in answer to "screen" commands from PushCommand. RegisterScreen fills a
 * map from name to screen id and accepted keys, and the first registration also hooks up the
 * command handler. When a command arrives, the handler looks up its id in that map, turns the key
 * values into properties and queues the change on ScreenManager behind a fade.
 */
#include "ScreenManagement/DeepLink.h"

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

namespace Torvane {

const char* const DeepLink::sPopAllScreensKey = "PopAllScreens";

std::map<std::string, DeepLink::DeepLinkedScreen> DeepLink::sm_mapDeepLinkedScreens;
bool DeepLink::sRegistered = false;

void DeepLink::RegisterScreen(unsigned int screenId, std::string name, std::vector<std::string> allowedKeys)
{
    if (!sRegistered)
        Initialise();
    // Registering a name again replaces its id and keys.
    DeepLinkedScreen& screen = sm_mapDeepLinkedScreens[name];
    screen.screenId = screenId;
    screen.allowedKeys = std::set<std::string>(allowedKeys.begin(), allowedKeys.end());
}

void DeepLink::Initialise()
{
    PushCommand::Register(SharedPtr<Callback>(new Callback(&DeepLink::OnScreenCommand)), "screen", "", "");
    sRegistered = true;
}

void DeepLink::OnScreenCommand(void* data)
{
    if (!data)
        return;
    CommandData& command = *static_cast<CommandData*>(data);
    // PushCommand ignores case when matching but hands over the id as written, so this lookup is
    // case-sensitive: "Shop" does not find "shop".
    const auto entry = sm_mapDeepLinkedScreens.find(command.id);
    if (entry == sm_mapDeepLinkedScreens.end())
        return;
    const DeepLinkedScreen& screen = entry->second;
    GameScreen* top = ScreenManager::peekTop();
    // With no screen up, or the wanted one already on top, the command is dropped.
    if (!top || top->mName == screen.screenId)
        return;

    // Indexing adds the key with an empty text when the address lacks it, and an empty text reads
    // as false.
    if (PushCommand::ValueAsBool(command.keyValues[sPopAllScreensKey])) {
        ScreenManager::popScreen(false, false);
        ScreenManager::popAllScreens();
    }

    PropertyList properties;
    for (const auto& keyValue : command.keyValues) {
        if (keyValue.first != sPopAllScreensKey && screen.allowedKeys.count(keyValue.first) == 0) {
            Logger::printf(PushCommand::sChannel, Logger::SEVERITY_ERROR,
                           "Key \"%s\" is not accepted by screen %s, dropped\n", keyValue.first.c_str(),
                           command.id.c_str());
            continue;
        }
        properties.setValueForKey(keyValue.first, Property(keyValue.second));
    }
    ScreenManager::pushScreen(screen.screenId, properties);
    ScreenManager::commitScreenChanges(TransitionLoader::TT_FADE, 0.5f);
}

// Goes together with PushCommand::Reset: if the old registration stayed there, the next
// RegisterScreen would add a second handler and screen commands would be handled twice.
void DeepLink::Reset()
{
    sm_mapDeepLinkedScreens.clear();
    sRegistered = false;
}

} // namespace Torvane
