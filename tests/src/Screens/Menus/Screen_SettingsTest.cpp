/*
 * Checks the main settings page (screen 6): the audio switches and their stored rows, the quality
 * button, the slides in and out, the fade behind the back key and the sync request on leaving.
 * SettingsTest sends the sound to a loopback output, so loudness() can pull the mixed samples and
 * measure them. press() hands a button's event straight to the page, without a touch. Tests that
 * rely on stored settings open the player database with kSchema before the page; the others run
 * without that call.
 */
#include "support/ScreenContentFixture.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <cmath>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Settings;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// Values are text, as the page reads and writes "0" and "1". CloudSync starts at "1" for the test
// that leaves the page and expects a sync.
const char* const kSchema = "CREATE TABLE Settings (ID INTEGER PRIMARY KEY, Name TEXT, Value TEXT);"
                            "INSERT INTO Settings (Name, Value) VALUES ('MusicOn', '1');"
                            "INSERT INTO Settings (Name, Value) VALUES ('AudioOn', '1');"
                            "INSERT INTO Settings (Name, Value) VALUES ('CloudSync', '1');";

class SettingsTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        Torvane::PlatformManager::reset();
        Torvane::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
        GameSettings::musicOn = true;
        GameSettings::soundOn = true;
        // The order matters: the old sound manager goes first, then the output is chosen, and only
        // then is a new manager created and initialised with it. The list holds one group with one
        // chime, so any sound heard in a test comes from it.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        const std::vector<char> chime = SoundTestSupport::sineWav(440.0f, 16000, 0.5f);
        files->add("/Sfx/chime.wav", std::string(chime.begin(), chime.end()));
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"10\"><Sound filename=\"/Sfx/chime.wav\"/></Group>"
                                        "</SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    // Output kind, platform and audio flags are static and would reach the tests that run next, so
    // they go back to their defaults. The sound manager is torn down before its output kind
    // changes.
    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Torvane::PlatformManager::reset();
        GameSettings::musicOn = true;
        GameSettings::soundOn = true;
        ScreenContentTest::TearDown();
    }

    Screen_Settings* openSettings(const PropertyList& properties = PropertyList())
    {
        Screen_Settings* settings = open<Screen_Settings>(6, properties);
        EXPECT_NE(settings, nullptr);
        return settings;
    }

    static std::string setting(const std::string& name)
    {
        Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
        return row.next() ? row.getStringAtIndex(0) : "<none>";
    }

    static void press(Screen_Settings* settings, int id)
    {
        settings->handleEvent(id, Torvane::Widget::WidgetActionRet(), settings->mWidgetMgr->getWidget(id));
    }

    static std::string normalTexture(Screen_Settings* settings, int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(settings->mWidgetMgr->getWidget(id));
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "<none>";
    }

    // Each call renders the next tenth of a second and so moves playback on. At 16000 samples a
    // second and two channels, that is 1600 frames or 3200 values. The level is an RMS on the
    // 16-bit scale.
    static double loudness()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 10;
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        return SoundTestSupport::rms(mixed);
    }
};

TEST_F(SettingsTest, AudioSwitchesAreStoredAndSwitchingSoundOnChimesOnce)
{
    openPlayerDatabase(kSchema);
    Screen_Settings* settings = openSettings();
    EXPECT_EQ(normalTexture(settings, 20), "/Textures/owall_button_music.png");

    press(settings, 20);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_EQ(setting("MusicOn"), "0");
    EXPECT_EQ(normalTexture(settings, 20), "/Textures/owall_button_music_hit.png");
    press(settings, 20);
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_EQ(setting("MusicOn"), "1");
    EXPECT_EQ(normalTexture(settings, 20), "/Textures/owall_button_music.png");

    // The result is ignored: the call plays off a tenth of a second, so that the next measurement
    // starts after the music switch was used.
    loudness();
    press(settings, 21);
    EXPECT_FALSE(GameSettings::soundOn);
    EXPECT_EQ(setting("AudioOn"), "0");
    // Exactly 0 can be asked for, because a mix with nothing playing consists of zeros.
    EXPECT_EQ(loudness(), 0.0) << "switching sound off plays nothing";
    press(settings, 21);
    EXPECT_TRUE(GameSettings::soundOn);
    EXPECT_EQ(setting("AudioOn"), "1");
    EXPECT_GT(loudness(), 100.0) << "switching sound on plays the chime";
}

TEST_F(SettingsTest, GraphicsQualityCyclesTheMemoryClass)
{
    struct Step {
        uint32_t memoryClass;
        float percent;
    };
    // A start value and the presses made from it, each with the class it must lead to and the
    // percent sent with message 75.
    struct Case {
        uint32_t start;
        std::vector<Step> presses;
    };
    // Marks a step that must send no message 75. It is assigned and compared unchanged, so == on
    // the float is exact.
    const float none = -1.0f;
    // From 64 the cycle is 128, 512 and back to 64. 1024 is not reached by pressing but is a
    // possible start, and it goes to 64 as well. The step to 512 sends nothing; 128 sends 1.0 and
    // 64 sends 0.75.
    const Case cases[] = {
        {64, {{128, 1.0f}, {512, none}, {64, 0.75f}}},
        {1024, {{64, 0.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start));
        // Each case needs a fresh page. The reset comes before the loader is installed again, so
        // that the loader belongs to the new state, and the class is set before the page opens.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
        platform->mMemoryClass = c.start;
        platform->mDisplayClass = Torvane::PlatformManager::DISPLAY_STANDARD;
        Screen_Settings* settings = openSettings();
        for (const Step& step : c.presses) {
            // Cleared before each press, so that the count of 75 belongs to this step alone.
            bus->messages.clear();
            press(settings, 26);
            EXPECT_EQ(platform->mMemoryClass, step.memoryClass);
            // The combined flags must be rebuilt when the class changes. The classes are single
            // bits, so a stale one would stay visible: 64 | 128 is 192 and not 128.
            EXPECT_EQ(platform->mPlatformFlags, platform->mDisplayClass | platform->mDeviceFamily |
                                                    platform->mPerformanceClass | step.memoryClass);
            if (step.percent == none) {
                EXPECT_EQ(bus->count(75), 0);
            } else {
                ASSERT_EQ(bus->count(75), 1);
                EXPECT_FLOAT_EQ(bus->last(75)->mProperties["percent"].asFloat(), step.percent);
            }
        }
    }
}

TEST_F(SettingsTest, AReversedIntroSlidesTheButtonsInFromTheLeft)
{
    PropertyList properties;
    properties.setValueForKey("SkipIntro", Property(0));
    properties.setValueForKey("ReverseIntro", Property(1));
    Screen_Settings* settings = openSettings(properties);
    Torvane::Widget* languages = settings->mWidgetMgr->getWidget(22);
    Torvane::Widget* back = settings->mWidgetMgr->getWidget(10);
    ASSERT_NE(languages, nullptr);
    // Taken before the first frame, when the button still stands at the start of its slide. Button
    // 10 is measured at the same moment for comparison.
    const float startX = languages->getLocalPosition().x;
    const float backX = back->getLocalPosition().x;
    frames(8);
    const float midX = languages->getLocalPosition().x;
    frames(12);
    const float endX = languages->getLocalPosition().x;
    // The resting place comes from the layout, so the distance is checked and not the place: 320
    // is the width of the screen.
    EXPECT_NEAR(endX - startX, 320.0f, 0.01f) << "it started one screen width to the left";
    EXPECT_GT(midX, startX);
    EXPECT_LT(midX, endX);
    EXPECT_EQ(back->getLocalPosition().x, backX) << "the back button does not slide";
}

TEST_F(SettingsTest, ProfileLeavesAfterTheSlideWithTheBackgroundsTileOffset)
{
    PropertyList properties;
    properties.setValueForKey("TileOffset", Property(Vector2(0.5f, 0.25f)));
    Screen_Settings* settings = openSettings(properties);
    auto* background = dynamic_cast<Torvane::Widget_Label*>(settings->mWidgetMgr->getWidget(0));
    ASSERT_NE(background, nullptr);
    // Handed over plus one step, then scrolled once by the first update.
    EXPECT_NEAR(background->mBGUVRect.position.x, 0.5f + 2.0f * RururuvoConstants::TILE_SPEED.x, 1e-5f);
    EXPECT_NEAR(background->mBGUVRect.position.y, 0.25f + 2.0f * RururuvoConstants::TILE_SPEED.y, 1e-5f);

    press(settings, 23);
    // 1/64 is exact in a float, so 16 frames add up to exactly 0.25 s and the count cannot be off
    // by one through rounding.
    const float dt = 1.0f / 64.0f;
    int count = 0;
    Vector2 offset;
    // Ends in the frame in which the page asks for the next screen; the limit of 100 keeps a page
    // that never leaves from hanging the test.
    while (Torvane::ScreenManager::mPrepList.empty() && count < 100) {
        // Copied before each frame, so after the loop it holds the offset from before the last
        // one, which is the value handed over. The copy is also needed because the background may
        // be gone once the next screen is in place.
        offset = background->mBGUVRect.position;
        frames(1, dt);
        ++count;
    }
    EXPECT_EQ(count, 16) << "the exit slide lasts 0.25 s";
    frames(1);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{25});
    auto* profile = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(profile, nullptr);
    EXPECT_NEAR(profile->properties["TileOffset"].asVector2().x, offset.x, 1e-5f);
    EXPECT_NEAR(profile->properties["TileOffset"].asVector2().y, offset.y, 1e-5f);
    EXPECT_FALSE(profile->properties.keyExists("ReverseIntro"));
}

TEST_F(SettingsTest, TheBackKeyLeavesOnceBehindTheStandardFade)
{
    openSettings();
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(1);
    // The second press comes while the page is already leaving and must not add another
    // transition.
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(1);
    ASSERT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
    auto* fade = dynamic_cast<Torvane::Transition_Fade*>(Torvane::ScreenManager::mTransitions[0]);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->mDuration, 0.5f);
    EXPECT_FLOAT_EQ(fade->mPauseLength, 0.1f);
    EXPECT_FALSE(fade->mFontText.empty()) << "the standard properties add the loading text";
}

TEST_F(SettingsTest, LeavingWithCloudSyncOnAsksForASync)
{
    openPlayerDatabase(kSchema);
    openSettings();
    // Opening alone must not ask for a sync. This also makes sure that the single message counted
    // at the end comes from leaving.
    EXPECT_EQ(bus->count(90), 0);
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    EXPECT_EQ(bus->count(90), 1);
}

} // namespace
