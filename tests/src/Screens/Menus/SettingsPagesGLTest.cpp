/*
 * Renders the settings pages into an offscreen target, checks that their textures were found and
 * saves a picture of each. The first test builds its own three labels and reads pixels back, to
 * pin down how drawPage() blends the layers. The others open a real screen by its id, bring it
 * into the state to be shown, run expectNoMissingTexture() over its widgets and end in
 * drawAndSave(). They rely on SetUp() having opened the player database and stored an age in it.
 */
#include "support/ScreenGLFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Menus/Screen_SettingsProfile.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Screens/Menus/SettingsPageSlide.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// The settings pages from the shipped content on a 640 x 960 target, over a
// player database holding a stored age.
class SettingsPagesGLTest : public ShippedContent::ScreenGLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }
    const char* contentBasePath() const override { return nullptr; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        openSeedDatabase();
        // The age is written to the player database, so this has to follow openSeedDatabase().
        Rururuvo::Screen_AgeGate::storeAge(12);
    }

    // Every widget of the page that shows a texture found it in the content.
    static void expectNoMissingTexture(Torvane::WidgetManager& widgets, int lastId)
    {
        // lastId is included. An id that yields no label casts to null and is passed over, so gaps
        // in the numbering and other kinds of widget do no harm.
        for (int id = 0; id <= lastId; ++id) {
            auto* label = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(id));
            if (label && label->mVisible && label->mBGTexture) {
                // An expectation and not an assertion, so one run reports the id of every missing
                // texture on the page.
                EXPECT_NE(label->mBGTexture->name_, Torvane::NO_TEXTURE) << id;
            }
        }
    }

    // Takes the same coordinates as the widgets, with y growing downwards, and cuts fractions off.
    TestSupport::Pixel pixelAt(float x, float y) { return gl().pixel(static_cast<int>(x), static_cast<int>(y)); }
};

TEST_F(SettingsPagesGLTest, LayerOneIsMultipliedOntoThePageAndUpperLayersDrawOverIt)
{
    TestSupport::MemoryFiles textures(20);
    const std::vector<uint8_t> white = TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 255, 255, 255, 255));
    // Half grey tells the blends apart: multiplied it gives 255 x 128 / 255 = 128 on white but 0
    // on black, while drawn plainly it gives 128 on both.
    const std::vector<uint8_t> grey = TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 128, 128, 128, 255));
    textures.add("/Test/white.png", std::string(white.begin(), white.end()));
    textures.add("/Test/grey.png", std::string(grey.begin(), grey.end()));
    auto texture = [](const char* path) {
        return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                                 Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    };

    // White on the left half; a grey band on layer 1 across the top, one on
    // layer 2 across the bottom, both over the white and the cleared black.
    Torvane::WidgetManager widgets(nullptr, Vector2(640, 960));
    // Centred on x 160 and 320 wide, the page covers x 0 to 320, so the probes at x 100 meet white
    // and those at x 500 the cleared black.
    auto* page = new Torvane::Widget_Label(0, Vector2(160, 480), Vector2(320, 960), texture("/Test/white.png"));
    // The bands cover y 140 to 340 and y 620 to 820, which leaves the probe at y 480 on the bare
    // page.
    auto* multiplied = new Torvane::Widget_Label(1, Vector2(320, 240), Vector2(640, 200), texture("/Test/grey.png"));
    auto* over = new Torvane::Widget_Label(2, Vector2(320, 720), Vector2(640, 200), texture("/Test/grey.png"));
    page->setLayer(0);
    multiplied->setLayer(1);
    over->setLayer(2);
    widgets.addWidget(page, 0);
    widgets.addWidget(multiplied, 0);
    widgets.addWidget(over, 0);
    widgets.update(0.0f);
    Torvane::SpriteBatch batch;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The black left by the clear must survive this call; otherwise the checks after the next one
    // could pass on pixels drawn here.
    Rururuvo::SettingsPageSlide::drawPage(0, widgets, batch);
    EXPECT_EQ(pixelAt(100, 480).r, 0) << "nothing on screen layer 0";

    Rururuvo::SettingsPageSlide::drawPage(1, widgets, batch);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixelAt(100, 480).r, 255) << "the page";
    EXPECT_NEAR(pixelAt(100, 240).r, 128, 2) << "grey multiplied onto white darkens it";
    // This probe settles the blend of layer 1, because on white a plain grey band would look the
    // same as a multiplied one.
    EXPECT_EQ(pixelAt(500, 240).r, 0) << "multiplied onto black stays black";
    EXPECT_NEAR(pixelAt(100, 720).r, 128, 2) << "upper layers cover the page";
    // The counterpart for layer 2: had it been multiplied too, the black here would have stayed at
    // 0.
    EXPECT_NEAR(pixelAt(500, 720).r, 128, 2);
    gl().savePNG("settings_page_layers.png");
    widgets.clearAndDestroyAllWidgets();
}

TEST_F(SettingsPagesGLTest, TheProfilePageWithEveryServiceReported)
{
    Rururuvo::GameSettings::setAllowFacebookPublishing(1);
    auto* profile = open<Rururuvo::Screen_SettingsProfile>(25, PropertyList());
    ASSERT_NE(profile, nullptr);
    // Each service reports under a message id and a property key of its own. The reports follow
    // the opening of the page, so that it is there to receive them.
    for (auto report : {std::make_pair(8, "loggedIn"), std::make_pair(63, "isLoggedInTwitter"),
                        std::make_pair(70, "isLoggedIn"), std::make_pair(92, "iCloudAvailable")}) {
        Torvane::Message message(Torvane::MC_APPLICATION, report.first);
        message.mProperties.setValueForKey(report.second, Property(1));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }
    for (int i = 0; i < 10; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    expectNoMissingTexture(*profile->mWidgetMgr, 27);
    drawAndSave(profile, "settings_profile.png");
}

TEST_F(SettingsPagesGLTest, TheResetPage)
{
    auto* reset = open<Rururuvo::Screen_SettingsReset>(26, PropertyList());
    ASSERT_NE(reset, nullptr);
    expectNoMissingTexture(*reset->mWidgetMgr, 32);
    auto* text = dynamic_cast<Torvane::Widget_Label*>(reset->mWidgetMgr->getWidget(21));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mText, "This cannot be undone.");
    drawAndSave(reset, "settings_reset.png");
}

TEST_F(SettingsPagesGLTest, TheLanguagePicker)
{
    // Set before the page opens, so that it is built with German as the current language.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_GERMAN;
    auto* languages = open<Rururuvo::Screen_Languages>(32, PropertyList());
    ASSERT_NE(languages, nullptr);
    // This texture belongs to the screen and not to a label, so expectNoMissingTexture() does not
    // reach it. The assertion also guards the access below.
    ASSERT_TRUE(languages->mLightingTexture);
    EXPECT_NE(languages->mLightingTexture->name_, Torvane::NO_TEXTURE);
    expectNoMissingTexture(*languages->mWidgetMgr, 211);
    drawAndSave(languages, "languages.png");
}

TEST_F(SettingsPagesGLTest, TheAgeGateAtFirstStart)
{
    PropertyList properties;
    // This property is what distinguishes the gate at first start from one opened with an empty
    // list.
    properties.setValueForKey("BootSet", Property(1));
    auto* gate = open<Rururuvo::Screen_AgeGate>(38, properties);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->mSpinner, nullptr);
    // The spinner's digits have a texture of their own, which the check of label backgrounds below
    // does not cover.
    EXPECT_NE(gate->mSpinner->mDigitTexture.get(), nullptr) << "digits from the font's page";
    expectNoMissingTexture(*gate->mWidgetMgr, 220);
    drawAndSave(gate, "age_gate.png");
}

} // namespace
