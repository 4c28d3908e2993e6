/*
 * Boots the game in one fixed sequence and holds the steps it is built from. initializeGame writes
 * mostly global state (ScreenCoord, PlatformManager, GameSettings, TextManager, the file manager's
 * base paths), and later steps read what earlier ones wrote, so the order of its calls matters:
 * screen and device values, content folder, texts, user folder, settings, main menu. The language
 * comes from environment variables and is stored in TextManager, where the text loaders find it. A
 * developer folder can be put ahead of the shipped content and taken away again; this object owns
 * what the shared handler points to.
 */
#include "Host/GameInitialiser.h"
#include "Editor/DevFolderResources.h"
#include "Editor/DropboxFileHandler.h"

#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileHelper.h"
#include "Host/Ads/AdPlacement.h"
#include "Host/DeviceHelpers.h"
#include "Host/FrameLoop.h"
#include "Host/GameCenterManager.h"
#include "Host/HostLifecycle.h"
#include "Interactive/ObjectKindRegistry.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
// initializeGame and loadShippedTexts both register the content folder under this key, so keep the
// two in step.
constexpr unsigned int kBundleContentKey = 1;
// Ahead of the shipped content: saved levels, editor data and edited object
// files replace the shipped ones of the same content name.
constexpr unsigned int kUserStoreKey = 0;
// A content name, looked up under the registered base paths despite its leading slash, not an
// absolute path.
constexpr const char* kTextTable = "/Script/VL.txt";

// One row of the model table. The two class values use separate bits (1 to 32 and 64 to 1024),
// which lets platformConstantsFor combine them into one flags word: 16 and 512 give 528.
struct DeviceClass {
    const char* model;
    uint32_t performanceClass;
    uint32_t memoryClass;
};

// First match wins; anything else gets the top classes.
const DeviceClass kDeviceClasses[] = {
    {"iPhone 1G", 1, 64},      {"iPhone 3G", 1, 64},     {"iPod touch 1G", 1, 64}, {"iPod touch 2G", 4, 128},
    {"iPhone 3GS", 8, 256},    {"iPod touch 3G", 8, 256}, {"iPhone 4G", 16, 512},  {"iPod touch 4G", 16, 256},
    {"iPad 1G", 16, 256},      {"iPad 2G", 32, 1024},    {"iPad 3G", 32, 1024},    {"Simulator", 32, 1024},
};

std::string scriptsFolder(const std::string& libraryDir)
{
    return libraryDir + "/Zolt/Content/Script";
}

} // namespace

GameInitialiser::GameInitialiser(Setup setup, FrameLoop& loop, HostLifecycle& lifecycle)
    : mSetup(std::move(setup)), mLoop(loop), mLifecycle(lifecycle)
{
    // A caller can supply its own lookup; without one the process environment is read. Filling it
    // in here means initLocalization can pass mSetup.environment on unchecked.
    if (!mSetup.environment)
        mSetup.environment = [](const char* name) -> const char* { return std::getenv(name); };
}

GameInitialiser::~GameInitialiser()
{
    // The handler outlives us; it must not keep asking a folder that is gone.
    closeDevFolder();
}

void GameInitialiser::initializeGame()
{
    // The seed has a resolution of one second, so two starts within the same second get the same
    // sequence.
    Torvane::Random::seed(static_cast<uint32_t>(std::time(nullptr)));
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    GameSettings::currentSKU = 2;
    setScreenCoordinates(mSetup.viewWidth, mSetup.viewHeight);

    // Comes before updatePlatformTags so that the tags are refreshed with this device's values
    // already in PlatformManager.
    setPlatformConstants();
    Torvane::FileManager::getInstancePtr()->updatePlatformTags();
    GameSettings::CurrentDeviceOrientation = 0;

    GameSettings::ContentBasePath = mSetup.contentDir;
    // The game still starts (each reader logs the file it misses), but the
    // likely cause deserves its own line.
    std::error_code folderError;
    // The overload with an error code does not throw: a folder that cannot be examined gives false
    // and the boot goes on.
    if (std::filesystem::is_empty(mSetup.contentDir, folderError))
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "content folder is empty [%s]\n",
                                mSetup.contentDir.c_str());
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mSetup.contentDir, kBundleContentKey);

    mGameCenter = std::make_unique<GameCenterManager>(mSetup.libraryDir + "/" + GameCenterManager::kStoreFileName);
    // The lifecycle gets a borrowed pointer; ownership stays with mGameCenter.
    mLifecycle.setGameCenterManager(mGameCenter.get());
    createUserFolders();
    // The texts are loaded after the content folder is registered, because the text table is read
    // through the file manager.
    initLocalization();
    GameSettings::UserStoreBasePath = mSetup.libraryDir;
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mSetup.libraryDir, kUserStoreKey);
    if (mSetup.createMessageBridge)
        mSetup.createMessageBridge();

    // Has to follow the UserStoreBasePath assignment, which openDevFolder passes on, and precede
    // the texture settings, an .xml file that the developer's copy may replace.
    if (!mSetup.devDir.empty())
        openDevFolder(mSetup.devDir);

    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    Torvane::ValueTweaker::loadFromFile(GameSettings::ContentBasePath + "/Data/tweakables.csv");
    // The developer's tuning values apply over the shipped ones.
    if (mDevFolder)
        mDevFolder->pollTweakerFile();
    Torvane::ScreenManager::mLayerCount = 2;
    registerObjectKinds();

    if (mSetup.beforeMainMenu)
        mSetup.beforeMainMenu();
    GameSettings::goMainMenu(true);
    // The main menu is a queued screen change until this commit; without it the update and draw
    // below would run before the menu is in place.
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    Torvane::ScreenManager::draw(15);
    if (mSetup.afterMainMenu)
        mSetup.afterMainMenu();
    if (mAds)
        mAds->showBootUpInterstitial();
}

void GameInitialiser::openDevFolder(const std::string& folder)
{
    // Any folder served so far goes first, so opening a second one replaces it. If the new folder
    // then proves unusable, none is served.
    closeDevFolder();
    DropboxFileHandler* handler = DropboxFileHandler::getInstancePtr();
    auto resources = std::make_unique<DevFolderResources>(folder, GameSettings::UserStoreBasePath, *handler);
    if (!resources->isUsable())
        return;
    // The handler is a shared instance, so paths, extensions and exclusions from an earlier folder
    // are cleared before the new ones are added.
    handler->reset();
    // The handler gets a raw pointer. Moving the unique_ptr into mDevFolder below keeps the object
    // at the same address, so the pointer stays valid until closeDevFolder.
    handler->init(resources.get());
    handler->addBasePath("Content");
    for (const char* extension : {".png", ".xml", ".editordata", ".wav", ".ps"})
        handler->addAllowedExtension(extension);
    // These names and the curves folder are left to the standard handler, even if the developer's
    // folder has such files.
    for (const char* name : {"/Textures/NO_TEX.png", "/Textures/NO_TEX-HD.png", "/Textures/NO_TEX-Tab.png"})
        handler->addNameNeverServed(name);
    handler->addFolderNeverRead("/Curves/");
    // Registered last, once the handler is fully set up, so that no file request reaches it half
    // configured.
    Torvane::FileManager::getInstancePtr()->addFileHandler(DEV_FOLDER_PRIORITY, handler);
    mDevFolder = std::move(resources);
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "DropboxResourcesInitSuccess\n");
}

void GameInitialiser::closeDevFolder()
{
    // Makes repeated calls harmless, including the one from the destructor when no folder was
    // opened.
    if (!mDevFolder)
        return;
    DropboxFileHandler* handler = DropboxFileHandler::getInstancePtr();
    // The order matters: the file manager stops asking the handler, the handler drops its pointer,
    // and then the resources are freed.
    Torvane::FileManager::getInstancePtr()->removeFileHandler(handler);
    handler->reset();
    mDevFolder.reset();
}

void GameInitialiser::setScreenCoordinates(int width, int height)
{
    using Torvane::ScreenCoord;
    using Torvane::Vector2;
    ScreenCoord::sScreenSize = Vector2(static_cast<float>(width), static_cast<float>(height));
    ScreenCoord::sDesignRes = Vector2(320.0f, 480.0f);
    // The factors are 1/320 and 1/480, so this is the scale from the design size to the view: a
    // 640 by 960 view gives 2 and 2, a 320 by 480 view gives 1 and 1.
    ScreenCoord::sResConvert =
        Vector2(static_cast<float>(width) * 0.003125f, static_cast<float>(height) * 0.0020833334f);
    const auto millimetres = DeviceHelpers::screenDimensionsInMMPortrait();
    ScreenCoord::sRealScreenSize =
        Vector2(static_cast<float>(millimetres.first), static_cast<float>(millimetres.second));
    // Points per millimetre on each axis. Both measured sides must be nonzero, as they are the
    // divisors.
    ScreenCoord::sRealScreenConvert = Vector2(ScreenCoord::sScreenSize.x / ScreenCoord::sRealScreenSize.x,
                                              ScreenCoord::sScreenSize.y / ScreenCoord::sRealScreenSize.y);
}

// Computes the values without storing them; setPlatformConstants does that. Model and scale come
// from the arguments, but the device family is asked of DeviceHelpers.
GameInitialiser::PlatformConstants GameInitialiser::platformConstantsFor(const std::optional<std::string>& modelName,
                                                                         double screenScale)
{
    PlatformConstants constants;
    constants.deviceFamily =
        DeviceHelpers::isIpad() ? Torvane::PlatformManager::FAMILY_TABLET : Torvane::PlatformManager::FAMILY_PHONE;
    constants.displayClass = Torvane::PlatformManager::DISPLAY_STANDARD;
    if (screenScale > 1.0) {
        constants.contentScale = static_cast<float>(screenScale);
        constants.displayClass = Torvane::PlatformManager::DISPLAY_HIGH_DENSITY;
    }
    // Defaults for a model that is absent or not in the table. They equal the table's highest
    // classes, so an unrecognised device is treated as a fast one.
    constants.performanceClass = 32;
    constants.memoryClass = 1024;
    if (modelName) {
        for (const DeviceClass& device : kDeviceClasses) {
            if (*modelName != device.model)
                continue;
            constants.performanceClass = device.performanceClass;
            constants.memoryClass = device.memoryClass;
            break;
        }
        if (*modelName == "iPod touch 4G") {
            // Standard-resolution content on its high-density screen, and too
            // little memory to keep textures while away.
            constants.lowMemoryDevice = true;
            constants.displayClass = Torvane::PlatformManager::DISPLAY_STANDARD;
        }
        if (*modelName == "Simulator")
            constants.simulator = 1;
    }
    // Combined after the model exceptions above, so an iPod touch 4G carries the standard display
    // bit here even with a screen scale of 2. contentScale keeps the 2.
    constants.platformFlags =
        constants.displayClass | constants.deviceFamily | constants.performanceClass | constants.memoryClass;
    // Matches the table's 64 and 128 rows. An iPhone 3G gets a frame interval of 2 and drawing
    // rate 0, while an iPad 1G with 256 keeps interval 1 and no drawing rate.
    if (constants.memoryClass <= 128) {
        constants.frameInterval = 2;
        constants.targetFramerate = 0;
    }
    return constants;
}

void GameInitialiser::setPlatformConstants()
{
    const PlatformConstants constants =
        platformConstantsFor(DeviceHelpers::platformString(), DeviceHelpers::screenScale());
    Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
    platform->mSimulator = constants.simulator;
    platform->mDisplayClass = constants.displayClass;
    platform->mDeviceFamily = constants.deviceFamily;
    platform->mPerformanceClass = constants.performanceClass;
    platform->mMemoryClass = constants.memoryClass;
    // A scale of 1 means there is nothing to apply, and mContentScale keeps the value it had.
    if (constants.contentScale > 1.0f)
        platform->mContentScale = constants.contentScale;
    platform->mPlatformFlags = constants.platformFlags;
    mLifecycle.setLowMemoryDevice(constants.lowMemoryDevice);
    mLoop.setAnimationFrameInterval(constants.frameInterval);
    // An empty optional leaves the game's own setting alone; a plain 0 could not express that,
    // since 0 is a real value here.
    if (constants.targetFramerate)
        GameSettings::TargetFramerate = *constants.targetFramerate;
}

// Reduces a locale string step by step: "fr_FR.UTF-8" loses its encoding, splits at the underscore
// and returns "fr-FR". The first variable that yields a usable code decides, and the later ones
// are not looked at.
std::string GameInitialiser::preferredLanguageCode(const Environment& environment)
{
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // Calling an empty std::function would throw, so a missing lookup counts as no variable
        // set.
        const char* value = environment ? environment(variable) : nullptr;
        if (!value || !*value)
            continue;
        std::string code(value);
        // LANGUAGE is a list by preference.
        code = code.substr(0, code.find(':'));
        code = code.substr(0, code.find_first_of(".@"));
        // Tested after the cuts, so "C.UTF-8" is skipped as well as "C". Only the first entry of a
        // list is considered: "C:fr" moves on to the next variable, not to "fr".
        if (code.empty() || code == "C" || code == "POSIX")
            continue;
        const size_t separator = code.find_first_of("_-");
        std::string language = code.substr(0, separator);
        std::string region = separator == std::string::npos ? std::string() : code.substr(separator + 1);
        std::transform(language.begin(), language.end(), language.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Chinese is told apart by script, not region: "zh_TW" and "zh_Hant_HK" give "zh-Hant",
        // while "zh_CN" and a bare "zh" give "zh-Hans".
        if (language == "zh") {
            const bool traditional = region == "TW" || region == "HK" || region == "MO" ||
                                     region.compare(0, 4, "Hant") == 0;
            return traditional ? "zh-Hant" : "zh-Hans";
        }
        return region.empty() ? language : language + "-" + region;
    }
    return "en";
}

Torvane::Language GameInitialiser::preferredLanguage(const Environment& environment)
{
    Torvane::Language language = Torvane::TextManager::CountryInfoToLanguage(preferredLanguageCode(environment));
    if (!GameSettings::languageIsSupported(language))
        language = Torvane::LANGUAGE_ENGLISH_NTSC;
    return language;
}

void GameInitialiser::loadShippedTexts(const std::string& contentDir, const Environment& environment)
{
    loadShippedTexts(contentDir, preferredLanguage(environment));
}

void GameInitialiser::loadShippedTexts(const std::string& contentDir, Torvane::Language language)
{
    // Makes the table readable before initializeGame has registered the folder itself.
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(contentDir, kBundleContentKey);
    Torvane::TextManager::mCurrentLanguage = language;
    Torvane::TextManager::mDictionary.clear();
    Torvane::TextManager::loadScriptFromTSV(kTextTable, {Torvane::TextManager::mCurrentLanguage});
}

void GameInitialiser::initLocalization()
{
    // Set before both loaders, which take their language from TextManager and not from an
    // argument.
    Torvane::TextManager::mCurrentLanguage = preferredLanguage(mSetup.environment);
    loadLocalizationScript();
    loadRewardScript();
}

void GameInitialiser::loadLocalizationScript()
{
    Torvane::TextManager::mDictionary.clear();
    Torvane::TextManager::loadScriptFromTSV(kTextTable, {Torvane::TextManager::mCurrentLanguage});
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    // Looks at the dictionary straight after the load, so the load must have finished when it
    // returns. English is excluded because there is nothing further to fall back to.
    if (language != Torvane::LANGUAGE_ENGLISH_NTSC && Torvane::TextManager::mDictionary[language].empty()) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s has no texts in %s; English used\n",
                                kTextTable, Torvane::TextManager::languageToString(language).c_str());
        Torvane::TextManager::mDictionary.clear();
        // Changing the current language, and not just the table loaded, makes the downloaded
        // tables and the reward script below follow in English too.
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        Torvane::TextManager::loadScriptFromTSV(kTextTable, {Torvane::LANGUAGE_ENGLISH_NTSC});
    }

    // Downloaded text tables, found by the file manager in the downloaded
    // content folder. Sorted, so the later of two tables holding one key is
    // the same on every machine.
    const std::filesystem::path folder = scriptsFolder(mSetup.libraryDir);
    std::vector<std::string> tables;
    std::error_code error;
    // A missing folder sets the error and the loop does not run, which is the ordinary case
    // without downloads. A failure on the way ends the walk, and the tables found so far are still
    // loaded.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".txt")
            tables.push_back(it->path().lexically_relative(folder).generic_string());
    }
    std::sort(tables.begin(), tables.end());
    for (const std::string& table : tables) {
        // A file a/b.txt below the scripts folder becomes "/Script/a/b.txt". The dictionary is not
        // cleared here, so these texts join the shipped ones.
        const std::string name = "/Script/" + table;
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "loading additional script: %s\n",
                                name.c_str());
        Torvane::TextManager::loadScriptFromTSV(name, {Torvane::TextManager::mCurrentLanguage});
    }
}

void GameInitialiser::loadRewardScript()
{
    const std::string path = mSetup.libraryDir + "/Zolt/Reward/Content/Script/Reward_VL.txt";
    std::error_code error;
    // No reward file is a normal state, so it is passed over without a log line.
    if (!std::filesystem::is_regular_file(path, error))
        return;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "[ViewController] Load Reward Script File:(%s)\n",
                            path.c_str());
    // A path of our own choosing, outside the content folders.
    Torvane::TextManager::mLanguagesToLoad = {Torvane::TextManager::mCurrentLanguage};
    // The callback carries no language of its own, so mLanguagesToLoad has to be set before the
    // read starts.
    Torvane::FileManager::getInstancePtr()->readFile(
        path, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&Torvane::TextManager::loadedScriptFile)),
        Torvane::PropertyList(), Torvane::FileManager::PP_TRUSTED_ABSOLUTE_PATH);
}

void GameInitialiser::createUserFolders()
{
    // A folder that cannot be made is logged, and the remaining ones are still tried.
    for (const char* name : kUserFolders)
        createDirectoryHere(mSetup.libraryDir, name);
}

void GameInitialiser::createDirectoryHere(const std::string& folder, const std::string& name)
{
    const std::string fullPath = folder + "/" + name;
    std::error_code error;
    std::string resolved;
    // No intermediate folders: the library folder itself must exist. A name
    // there leading out of it is refused (and logged) by the gate.
    if (!std::filesystem::is_directory(folder, error) ||
        !Torvane::FileHelper::makeFolderInside(folder, fullPath, resolved))
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "ERROR!  could not create directory [%s] -- full path is [%s]\n", name.c_str(),
                                fullPath.c_str());
}

} // namespace Rururuvo
