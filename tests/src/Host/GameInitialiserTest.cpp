/*
 * Runs the game's start-up against a temporary user folder and checks the engine's global state
 * afterwards. A Setup names the content and user folders, an optional developer folder and a
 * function that looks up environment variables; from these initializeGame creates the user
 * folders, sets the paths, picks the language, sets the platform flags and pushes the first
 * screen. Single steps such as initLocalization are also run alone, and then the test has to add
 * the file paths they need. As the managers are singletons or static, the fixture resets them
 * around each test.
 */
#include "Host/GameInitialiser.h"

#include "Host/FrameLoop.h"
#include "Host/GameCenterManager.h"
#include "Host/HostLifecycle.h"
#include "HostTestSupport.h"
#include "support/MemoryFiles.h"

#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using Rururuvo::GameInitialiser;
using Rururuvo::GameSettings;
using Torvane::TextManager;

namespace {

// Tab-separated tables: the first row names the languages, each later row gives a text id and its
// texts. The second table has no French column.
const char* const kEnglishAndFrench = "TEXT_ID\tEnglish\tFrench\t\nHELLO\tHello\tBonjour\t\n";
const char* const kEnglishOnly = "TEXT_ID\tEnglish\t\nHELLO\tHello\t\n";

class GameInitialiserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gameinit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mLibrary = pattern;
        resetEngine();
        Torvane::FileManager::getInstancePtr()->addFileHandler(10, &mTexts);
        Rururuvo::GameSettings::resetState();
        mTexts.add("/Script/VL.txt", kEnglishAndFrench);
    }
    void TearDown() override
    {
        // The file manager was given the address of mTexts, so it is reset while that member still
        // exists.
        resetEngine();
        Torvane::Logger::mMinimalSeverityToLog = 0;
        std::filesystem::remove_all(mLibrary);
    }

    // These are global and would otherwise carry screens, files, texts and settings from one test
    // to the next.
    static void resetEngine()
    {
        Torvane::ScreenManager::reset();
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Torvane::PlatformManager::reset();
        Torvane::TextureManager::reset();
        GameSettings::resetState();
    }

    // Builds an initialiser for a faked environment. The map is kept in a member because the
    // lookup returns pointers into its strings after this function has ended. A second call
    // replaces the map, so an initialiser made earlier then sees the new values.
    GameInitialiser initialiser(std::map<std::string, std::string> environment)
    {
        mEnvironment = std::move(environment);
        GameInitialiser::Setup setup;
        setup.contentDir = CONTENT_DIR;
        setup.libraryDir = mLibrary;
        setup.environment = [this](const char* name) -> const char* {
            auto found = mEnvironment.find(name);
            return found == mEnvironment.end() ? nullptr : found->second.c_str();
        };
        return GameInitialiser(setup, mLoop, mLifecycle);
    }

    void writeLibraryFile(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = mLibrary + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::string mLibrary;
    std::map<std::string, std::string> mEnvironment;
    TestSupport::MemoryFiles mTexts;
    HostTestSupport::CountingSurface mSurface;
    // Surface, loop and lifecycle are declared in this order because each is built from the one
    // before.
    Rururuvo::FrameLoop mLoop{mSurface, [] { return 0.0; }};
    Rururuvo::HostLifecycle mLifecycle{mLoop};
};

} // namespace

TEST_F(GameInitialiserTest, AFreshUserFolderGetsItsFoldersPathsAndTheMainMenu)
{
    // Emptied so that the values checked below can only have come from initializeGame.
    GameSettings::currentSKU = 0;
    GameSettings::ContentBasePath.clear();
    GameSettings::UserStoreBasePath.clear();
    // Static, since the callback is a lambda without captures and could not reach an ordinary
    // local; hence also the clear, for a repeated run.
    static std::vector<unsigned int> sPushed;
    sPushed.clear();
    Torvane::ScreenManager::addScreenLoader(Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
                                                auto* params = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(data);
                                                sPushed.push_back(params->screenName);
                                                params->screen = new HostTestSupport::StubScreen(params->screenName);
                                            })),
                                            50);

    GameInitialiser init = initialiser({{"LANG", "sv_SE.UTF-8"}});
    init.initializeGame();

    for (const char* folder : GameInitialiser::kUserFolders)
        EXPECT_TRUE(std::filesystem::is_directory(mLibrary + "/" + folder)) << folder;
    EXPECT_EQ(GameSettings::currentSKU, 2);
    EXPECT_EQ(GameSettings::ContentBasePath, CONTENT_DIR);
    EXPECT_EQ(GameSettings::UserStoreBasePath, mLibrary);
    // Swedish has no column in the table, so English is used.
    EXPECT_EQ(TextManager::mCurrentLanguage, Torvane::LANGUAGE_ENGLISH_NTSC);
    EXPECT_EQ(TextManager::getString("HELLO"), "Hello");
    EXPECT_EQ(Torvane::ScreenManager::mLayerCount, 2);
    EXPECT_EQ(sPushed, (std::vector<unsigned int>{3}));
    ASSERT_NE(init.gameCenterManager(), nullptr);
    // The same flags as the Desktop row in DeviceClassesByModel: performance class 32 and memory
    // class 1024 are among them.
    EXPECT_EQ(Torvane::PlatformManager::getInstancePtr()->mPlatformFlags, 2048u | 8192u | 32u | 1024u);
    EXPECT_EQ(mLoop.animationFrameInterval(), 1);
    EXPECT_EQ(GameSettings::TargetFramerate, 1);
    EXPECT_FALSE(mLifecycle.lowMemoryDevice());

    // Folders already there: nothing to say.
    Torvane::Logger::mMinimalSeverityToLog = 0;
    testing::internal::CaptureStderr();
    init.createUserFolders();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GameInitialiserTest, TheUserStoreIsSearchedAheadOfTheShippedContent)
{
    writeLibraryFile("Levels/test.xml", "edited");
    GameInitialiser init = initialiser({});
    init.initializeGame();

    static std::string sRead;
    const auto read = [](const std::string& name) {
        // Preset so that a file that is not found gives this text. The value is returned straight
        // after readFile, so the callback has to run before that call returns.
        sRead = "(none)";
        Torvane::FileManager::getInstancePtr()->readFile(
            name, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
                auto* result = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(data);
                if (result->buffer)
                    sRead.assign(result->buffer, result->length);
                // The callback owns the buffer and frees it; deleting a null one does nothing.
                delete[] result->buffer;
            })),
            Torvane::PropertyList(), Torvane::FileManager::PP_EXACT_NAME);
        return sRead;
    };
    EXPECT_EQ(read("/Levels/test.xml"), "edited");
    EXPECT_EQ(read(mLibrary + "/Levels/test.xml"), "edited");
    EXPECT_NE(read(std::string(CONTENT_DIR) + "/Levels/test.xml"), "edited") << "the shipped file by its full path";
    // Begins with the user folder but climbs out of it, so it must not be answered with the edited
    // file.
    EXPECT_EQ(read(mLibrary + "/../Levels/test.xml"), "(none)");
}

TEST_F(GameInitialiserTest, TheLanguageComesFromTheEnvironmentAndNeedsTextsInTheTable)
{
    struct Case {
        std::map<std::string, std::string> environment;
        const char* table;
        Torvane::Language language;
        bool error;
    };
    // Swedish has no texts and quietly becomes English; French without its column becomes English
    // with an error. LANGUAGE goes before LANG and its first entry counts, so fr:de gives French.
    // LC_ALL set to C names no language and LANG decides.
    const Case cases[] = {
        {{{"LANG", "sv_SE.UTF-8"}}, kEnglishAndFrench, Torvane::LANGUAGE_ENGLISH_NTSC, false},
        {{{"LANG", "fr_FR.UTF-8"}}, kEnglishAndFrench, Torvane::LANGUAGE_FRENCH_NTSC, false},
        {{{"LANG", "fr_FR.UTF-8"}}, kEnglishOnly, Torvane::LANGUAGE_ENGLISH_NTSC, true},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "sv_SE"}}, kEnglishAndFrench, Torvane::LANGUAGE_FRENCH_NTSC, false},
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, kEnglishAndFrench, Torvane::LANGUAGE_FRENCH_NTSC, false},
        {{}, kEnglishAndFrench, Torvane::LANGUAGE_ENGLISH_NTSC, false},
    };
    for (const Case& c : cases) {
        mTexts.add("/Script/VL.txt", c.table);
        GameInitialiser init = initialiser(c.environment);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        init.initLocalization();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TextManager::mCurrentLanguage, c.language) << log;
        EXPECT_EQ(log.find("ERROR") != std::string::npos, c.error) << log;
        EXPECT_EQ(TextManager::getString("HELLO"),
                  c.language == Torvane::LANGUAGE_FRENCH_NTSC ? "Bonjour" : "Hello");
    }
}

// Each offered language, picked at start from the locale, reads its own
// column of the shipped table: no fallback to English and no error.
TEST_F(GameInitialiserTest, EveryOfferedLanguageStartsWithItsOwnTexts)
{
    // Without this the in-memory table would be found in place of the shipped one. The content
    // folder is added by hand because initializeGame, which would do it, is not run.
    mTexts.remove("/Script/VL.txt");
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    const struct {
        const char* locale;
        Torvane::Language language;
        const char* resume;
    } cases[] = {
        {"en_GB.UTF-8", Torvane::LANGUAGE_ENGLISH_NTSC, "Resume"},
        {"fr_FR.UTF-8", Torvane::LANGUAGE_FRENCH_NTSC, "Reprendre"},
        {"it_IT.UTF-8", Torvane::LANGUAGE_ITALIAN, "Riprendi"},
        {"de_DE.UTF-8", Torvane::LANGUAGE_GERMAN, "Weiter"},
        {"nl_NL.UTF-8", Torvane::LANGUAGE_DUTCH, "Verder"},
        {"es_ES.UTF-8", Torvane::LANGUAGE_SPANISH_NTSC, "Seguir"},
        {"ja_JP.UTF-8", Torvane::LANGUAGE_JAPANESE, "\u3064\u3065\u3051\u308B"},
        {"ko_KR.UTF-8", Torvane::LANGUAGE_KOREAN, "\uACC4\uC18D"},
        {"zh_CN.UTF-8", Torvane::LANGUAGE_CHINESE_SIMPLIFIED, "\u7EE7\u7EED"},
        {"zh_TW.UTF-8", Torvane::LANGUAGE_CHINESE_TRADITIONAL, "\u7E7C\u7E8C"},
        {"ru_RU.UTF-8", Torvane::LANGUAGE_RUSSIAN, "\u0414\u0430\u043B\u044C\u0448\u0435"},
    };
    // A language added to the offered list without a row here fails at this point.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(GameSettings::mLanguageCount));
    for (const auto& c : cases) {
        Torvane::Language offered = c.language;
        EXPECT_TRUE(GameSettings::languageIsSupported(offered)) << c.locale;
        GameInitialiser init = initialiser({{"LANG", c.locale}});
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        init.initLocalization();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "") << c.locale;
        EXPECT_EQ(TextManager::mCurrentLanguage, c.language) << c.locale;
        EXPECT_EQ(TextManager::getString("RESUME"), c.resume) << c.locale;
        // An id without a text comes back with asterisks, such as FROM_B*S*, so none may appear
        // here.
        EXPECT_EQ(TextManager::getString("FOUND").find('*'), std::string::npos) << c.locale;
    }
}

TEST_F(GameInitialiserTest, LanguageCodesFromLocaleNames)
{
    // The charset and modifier are cut off and the underscore becomes a hyphen: pt_BR.UTF-8@euro
    // gives pt-BR. The language part is put in lower case and the region kept, so DE_at gives
    // de-at. For Chinese the region picks the script, TW and HK Hant, CN and SG Hans. Empty, C and
    // POSIX values name no language, and with none left the answer is en.
    const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
        {{{"LANG", "pt_BR.UTF-8@euro"}}, "pt-BR"},
        {{{"LANG", "zh_TW.UTF-8"}}, "zh-Hant"},
        {{{"LANG", "zh_HK"}}, "zh-Hant"},
        {{{"LANG", "zh_CN.GB2312"}}, "zh-Hans"},
        {{{"LANG", "zh_SG"}}, "zh-Hans"},
        {{{"LC_MESSAGES", "DE_at"}, {"LANG", "fr_FR"}}, "de-at"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, "en"},
        {{{"LANGUAGE", ":ja"}}, "en"},
    };
    for (const auto& [environment, code] : cases) {
        // Copied because a lambda cannot capture a structured binding in C++17.
        const std::map<std::string, std::string> env = environment;
        const auto lookup = [&env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(GameInitialiser::preferredLanguageCode(lookup), code);
    }
    // The whole way from locale to language: zh_TW becomes zh-Hant, which the text manager knows
    // as traditional Chinese.
    EXPECT_EQ(TextManager::CountryInfoToLanguage(GameInitialiser::preferredLanguageCode(
                  [](const char*) -> const char* { return "zh_TW"; })),
              Torvane::LANGUAGE_CHINESE_TRADITIONAL);
}

TEST_F(GameInitialiserTest, DownloadedTextTablesWithTheTxtExtensionAreLoaded)
{
    // Each file brings an id of its own, so a lookup tells whether it was loaded: subfolders are
    // searched, other extensions are passed over.
    writeLibraryFile("Zolt/Content/Script/a.txt", "TEXT_ID\tEnglish\t\nFROM_A\tA\t\n");
    writeLibraryFile("Zolt/Content/Script/sub/c.txt", "TEXT_ID\tEnglish\t\nFROM_C\tC\t\n");
    writeLibraryFile("Zolt/Content/Script/b.dat", "TEXT_ID\tEnglish\t\nFROM_B\tB\t\n");
    writeLibraryFile("Zolt/Reward/Content/Script/Reward_VL.txt", "TEXT_ID\tEnglish\t\nFROM_R\tR\t\n");
    // Where downloaded content is found once it is installed.
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mLibrary + "/Zolt/Content", 0);
    GameInitialiser init = initialiser({});
    init.initLocalization();
    EXPECT_EQ(TextManager::getString("HELLO"), "Hello");
    EXPECT_EQ(TextManager::getString("FROM_A"), "A");
    EXPECT_EQ(TextManager::getString("FROM_C"), "C");
    EXPECT_EQ(TextManager::getString("FROM_B"), "FROM_B*S*");
    // Found although only Zolt/Content was added as a base path.
    EXPECT_EQ(TextManager::getString("FROM_R"), "R");
}

TEST_F(GameInitialiserTest, DeviceClassesByModel)
{
    struct Case {
        std::optional<std::string> model;
        double scale;
        uint32_t performance;
        uint32_t memory;
        uint32_t flags;
        int64_t interval;
        // No value stands for a frame rate setting that is left alone; the rows with interval 2
        // give 0.
        std::optional<int> targetFramerate;
        bool lowMemory;
        uint32_t simulator;
    };
    // The flags contain the performance and memory classes themselves: for iPhone 4G, 4096 + 8192
    // + 16 + 512 = 12816. A missing model is treated as Desktop, and Simulator differs from it
    // only in the last field. Scale alone does not decide: iPod touch 4G also has 2.0 but gets
    // 2048 and counts as low on memory.
    const Case cases[] = {
        {std::string("Desktop"), 1.0, 32, 1024, 2048 | 8192 | 32 | 1024, 1, std::nullopt, false, 0},
        {std::nullopt, 1.0, 32, 1024, 2048 | 8192 | 32 | 1024, 1, std::nullopt, false, 0},
        {std::string("iPod touch 2G"), 1.0, 4, 128, 2048 | 8192 | 4 | 128, 2, 0, false, 0},
        {std::string("iPhone 1G"), 1.0, 1, 64, 2048 | 8192 | 1 | 64, 2, 0, false, 0},
        {std::string("iPhone 4G"), 2.0, 16, 512, 4096 | 8192 | 16 | 512, 1, std::nullopt, false, 0},
        {std::string("iPod touch 4G"), 2.0, 16, 256, 2048 | 8192 | 16 | 256, 1, std::nullopt, true, 0},
        {std::string("Simulator"), 1.0, 32, 1024, 2048 | 8192 | 32 | 1024, 1, std::nullopt, false, 1},
    };
    for (const Case& c : cases) {
        const auto constants = GameInitialiser::platformConstantsFor(c.model, c.scale);
        const std::string name = c.model.value_or("(none)");
        EXPECT_EQ(constants.performanceClass, c.performance) << name;
        EXPECT_EQ(constants.memoryClass, c.memory) << name;
        EXPECT_EQ(constants.platformFlags, c.flags) << name;
        EXPECT_EQ(constants.frameInterval, c.interval) << name;
        EXPECT_EQ(constants.targetFramerate, c.targetFramerate) << name;
        EXPECT_EQ(constants.lowMemoryDevice, c.lowMemory) << name;
        EXPECT_EQ(constants.simulator, c.simulator) << name;
        EXPECT_FLOAT_EQ(constants.contentScale, static_cast<float>(c.scale)) << name;
    }
}

TEST_F(GameInitialiserTest, ScreenCoordinatesFollowTheViewInPoints)
{
    using Torvane::ScreenCoord;
    GameInitialiser::setScreenCoordinates(320, 568);
    EXPECT_FLOAT_EQ(ScreenCoord::sResConvert.x, 1.0f);
    // The factor is measured against 320 by 480: 568 / 480 = 1.18333.
    EXPECT_FLOAT_EQ(ScreenCoord::sResConvert.y, 1.1833334f);
    GameInitialiser::setScreenCoordinates(320, 480);
    EXPECT_FLOAT_EQ(ScreenCoord::sScreenSize.x, 320.0f);
    EXPECT_FLOAT_EQ(ScreenCoord::sScreenSize.y, 480.0f);
    EXPECT_FLOAT_EQ(ScreenCoord::sRealScreenSize.x, 50.8f);
    EXPECT_FLOAT_EQ(ScreenCoord::sRealScreenSize.y, 76.2f);
    // Points per millimetre, about 6.3 on both axes, as 320 by 480 and 50.8 by 76.2 have the same
    // 2 to 3 ratio.
    EXPECT_FLOAT_EQ(ScreenCoord::sRealScreenConvert.x, 320.0f / 50.8f);
    EXPECT_FLOAT_EQ(ScreenCoord::sRealScreenConvert.y, 480.0f / 76.2f);
}

TEST_F(GameInitialiserTest, AnEmptyContentFolderIsLoggedByName)
{
    const std::string empty = mLibrary + "/empty-content";
    std::filesystem::create_directories(empty);
    mEnvironment.clear();
    GameInitialiser::Setup setup;
    setup.contentDir = empty;
    setup.libraryDir = mLibrary;
    setup.environment = [](const char*) -> const char* { return nullptr; };
    GameInitialiser init(setup, mLoop, mLifecycle);

    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    init.initializeGame();
    const std::string log = testing::internal::GetCapturedStderr();
    // The folder exists, so only its being empty is at issue, and the message has to name it.
    EXPECT_NE(log.find("content folder is empty [" + empty + "]"), std::string::npos) << log;
}

TEST_F(GameInitialiserTest, ADeveloperFolderIsServedFirstAndItsTuningAppliesOverTheShippedOne)
{
    const std::string dev = mLibrary + "/dev";
    writeLibraryFile("dev/Content/Levels/test.xml", "developer");
    writeLibraryFile("dev/Content/Data/tweakables.csv", "name;type;value\nOUTLINE_THICKNESS_DIRT;float;0.25\n");
    GameInitialiser::Setup setup;
    setup.contentDir = CONTENT_DIR;
    setup.libraryDir = mLibrary;
    // Content is looked for in a Content folder below this one.
    setup.devDir = dev;
    setup.environment = [](const char*) -> const char* { return nullptr; };
    {
        GameInitialiser init(setup, mLoop, mLifecycle);
        init.initializeGame();
        ASSERT_NE(init.devFolder(), nullptr);

        float thickness = 0.0f;
        // Mapping the name writes the loaded value into the variable at once, with this as owner.
        Torvane::ValueTweaker::mapTweakableValue("OUTLINE_THICKNESS_DIRT", &thickness, this);
        EXPECT_FLOAT_EQ(thickness, 0.25f);
        // thickness is a local, so its mapping must go before it does.
        Torvane::ValueTweaker::removeMappingsForOwner(this);

        static std::string sRead;
        Torvane::FileManager::getInstancePtr()->readFile(
            "/Levels/test.xml", Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
                auto* result = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(data);
                sRead = result->buffer ? std::string(result->buffer, result->length) : "(none)";
                delete[] result->buffer;
            })),
            Torvane::PropertyList(), Torvane::FileManager::PP_EXACT_NAME);
        EXPECT_EQ(sRead, "developer");
    }
    // The tweaker is not part of resetEngine, so the loaded tuning is dropped here, after the
    // initialiser is gone.
    Torvane::ValueTweaker::reset();
}
