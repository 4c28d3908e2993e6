#pragma once

#include "Text/Language.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Rururuvo {

class AdPlacement;
class DevFolderResources;
class FrameLoop;
class GameCenterManager;
class HostLifecycle;

// Brings the engine and the game up once, when the view is first shown:
// coordinates, device classes, folders, language and texts, settings files,
// then the main menu, updated and drawn once before the frame loop starts.
class GameInitialiser {
public:
    // Looks an environment variable up; null when it is not set.
    using Environment = std::function<const char*(const char*)>;

    struct Setup {
        std::string contentDir;
        // The user's library folder: player data, user folders, downloads.
        std::string libraryDir;
        // The view in points.
        int viewWidth = 320;
        int viewHeight = 480;
        Environment environment;
        // Runs once content and settings can be read, just before the main
        // menu is pushed: where the host starts its audio.
        std::function<void()> beforeMainMenu;
        // Runs once both base paths are set and before anything can send a
        // message: where the host puts its message bridge first on the bus.
        std::function<void()> createMessageBridge;
        // Runs once the main menu has drawn: where the host tests the network
        // for the content updates.
        std::function<void()> afterMainMenu;
        // A developer's copy of the content tree served ahead of the shipped
        // one; empty for none.
        std::string devDir;
    };

    // What the device's model and screen scale make of the platform tags.
    struct PlatformConstants {
        uint32_t simulator = 0;
        uint32_t displayClass = 0;
        uint32_t deviceFamily = 0;
        uint32_t performanceClass = 0;
        uint32_t memoryClass = 0;
        float contentScale = 1.0f;
        uint32_t platformFlags = 0;
        bool lowMemoryDevice = false;
        // Display refreshes per frame; the slowest devices draw every second one.
        int64_t frameInterval = 1;
        // The game's drawing rate switch: 0 lightens the fluid rendering.
        std::optional<int> targetFramerate;
    };

    static constexpr const char* kUserFolders[3] = {"Levels", "Objects", "Music"};

    GameInitialiser(Setup setup, FrameLoop& loop, HostLifecycle& lifecycle);
    ~GameInitialiser();

    // Asked for the start-up interstitial at the end of initialisation. Not owned.
    void setAdPlacement(AdPlacement* ads) { mAds = ads; }

    void initializeGame();

    void setPlatformConstants();
    void initLocalization();
    // Also what a reload of the texts (a language change) runs.
    void loadLocalizationScript();
    void loadRewardScript();
    void createUserFolders();
    static void createDirectoryHere(const std::string& folder, const std::string& name);

    static void setScreenCoordinates(int width, int height);
    static PlatformConstants platformConstantsFor(const std::optional<std::string>& modelName, double screenScale);
    // The first usable of LANGUAGE, LC_ALL, LC_MESSAGES and LANG as a
    // platform language code ("fr-FR", "zh-Hant"); "en" when none is set.
    static std::string preferredLanguageCode(const Environment& environment);
    // That code's language when the game has it, else English.
    static Torvane::Language preferredLanguage(const Environment& environment);
    // The shipped texts alone, in the player's language, with the content
    // folder served: for what the host tells the player before the game is
    // set up. Reads nothing of the user folder.
    static void loadShippedTexts(const std::string& contentDir, const Environment& environment);
    // The same in a language chosen by the caller.
    static void loadShippedTexts(const std::string& contentDir, Torvane::Language language);

    GameCenterManager* gameCenterManager() const { return mGameCenter.get(); }

    // Serves the folder's content files ahead of the shipped ones (at
    // priority 25, before the standard handler) and loads its tuning file;
    // a folder that cannot be used is logged and left out.
    void openDevFolder(const std::string& folder);
    // Back to the shipped files only.
    void closeDevFolder();
    // Null while no developer folder is served.
    DevFolderResources* devFolder() const { return mDevFolder.get(); }
    static constexpr int DEV_FOLDER_PRIORITY = 25;

private:
    Setup mSetup;
    FrameLoop& mLoop;
    HostLifecycle& mLifecycle;
    AdPlacement* mAds = nullptr;
    std::unique_ptr<GameCenterManager> mGameCenter;
    std::unique_ptr<DevFolderResources> mDevFolder;
};

} // namespace Rururuvo
