/*
 * Runs a screen test once for each language in a GoogleTest parameter list. Setup starts with the
 * base fixture, then picks the language, loads its texts and fonts and opens the database;
 * teardown clears shared state before the base fixture goes. Suites take their parameters from
 * everyLanguage and their readable test names from languageName.
 */
#pragma once

#include "support/ScreenGLFixture.h"

#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "Screens/Results/Screen_Popup.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"

#include <gtest/gtest.h>

#include <string>

namespace WordsOnScreen {

struct LanguageCase {
    Torvane::Language language;
    const char* name;
};

// A screen of the shipped content on the design screen, in one of the
// languages the game offers, with its fonts and the seed database.
class TranslatedScreenGLTest : public ShippedContent::ScreenGLTest,
                               public ::testing::WithParamInterface<LanguageCase> {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Torvane::TextManager::reset();
        // A static, so the previous case's language would otherwise carry over into this one.
        Torvane::TextManager::mCurrentLanguage = GetParam().language;
        // English too, for the checks that compare a translation with it.
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt",
                                                {Torvane::LANGUAGE_ENGLISH_NTSC, GetParam().language});
        Rururuvo::GameSettings::reloadGameFonts();
        Rururuvo::GameSettings::musicOn = false;
        // Popup statics outlive a test. They are reset here and again in TearDown, so leftovers
        // pass neither into this test nor out of it.
        Rururuvo::Screen_Popup::resetStatics();
        openSeedDatabase();
        host();
        Torvane::TextureManager::getManager()->loadTextureAtlas("/Textures/achievements_atlas.imagelist",
                                                               Torvane::SharedPtr<Torvane::Callback>());
    }

    void TearDown() override
    {
        // Singleton state survives the fixture object, so it is reset by hand for the next test.
        Torvane::AchievementManager::getInstancePtr()->reset();
        Rururuvo::Screen_Popup::resetStatics();
        ScreenGLTest::TearDown();
    }

    // Prefix for failure messages: the German case with "popup" gives "German popup".
    std::string where(const char* screen) const { return std::string(GetParam().name) + " " + screen; }
};

// The return type is auto because GoogleTest leaves the type of Values unspecified. A new language
// needs an entry here to be tested.
inline auto everyLanguage()
{
    return ::testing::Values(LanguageCase{Torvane::LANGUAGE_ENGLISH_NTSC, "English"},
                             LanguageCase{Torvane::LANGUAGE_FRENCH_NTSC, "French"},
                             LanguageCase{Torvane::LANGUAGE_ITALIAN, "Italian"},
                             LanguageCase{Torvane::LANGUAGE_GERMAN, "German"},
                             LanguageCase{Torvane::LANGUAGE_DUTCH, "Dutch"},
                             LanguageCase{Torvane::LANGUAGE_SPANISH_NTSC, "Spanish"},
                             LanguageCase{Torvane::LANGUAGE_JAPANESE, "Japanese"},
                             LanguageCase{Torvane::LANGUAGE_KOREAN, "Korean"},
                             LanguageCase{Torvane::LANGUAGE_CHINESE_SIMPLIFIED, "ChineseSimplified"},
                             LanguageCase{Torvane::LANGUAGE_CHINESE_TRADITIONAL, "ChineseTraditional"},
                             LanguageCase{Torvane::LANGUAGE_RUSSIAN, "Russian"});
}

// GoogleTest wants these suffixes unique and free of spaces and punctuation, hence
// "ChineseSimplified" as one word.
inline std::string languageName(const ::testing::TestParamInfo<LanguageCase>& info)
{
    return info.param.name;
}

} // namespace WordsOnScreen
