/*
 * Lets tests open the results pop-up over a plain screen, step it frame by frame and inspect its
 * state and widgets. SetUp() loads the pop-up's files, clears the static state and registers a
 * maker for it; openPopup() or pushPopup() then puts it on the stack, where top() finds it for the
 * other helpers. Sounds and the pack database are extras that a test installs itself before it
 * opens a pop-up that needs them. TearDown() drops the screens first and then resets the shared
 * state they used.
 */
#pragma once

#include "support/ScreenContentFixture.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <string>

namespace ScreensTest {

// A screen id that the test loader serves as a plain screen.
const unsigned int kPlainId = 12;

// The pop-up's own layouts and curves from the content tree, served from
// memory over a plain screen, with the flow controller's state reset.
class PopupContentTest : public ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        for (const char* name : {"/Data/SN_Popup-Lite.xml", "/Data/SN_Popup_Tolvek.xml",
                                 "/Data/SN_Popup_TolvekChallenge.xml", "/Data/SN_Popup_Mystery-Lite.xml",
                                 "/Curves/ease_out.xml", "/Curves/one_to_one_bounce_fade.xml"})
            files->add(name, readFile(std::string(CONTENT_DIR) + name));
        Rururuvo::GameSettings::resetState();
        // Set after the reset, which would otherwise overwrite it.
        Rururuvo::GameSettings::musicOn = false;
        Rururuvo::Screen_Popup::resetStatics();
        // A constant seed makes random choices repeat from run to run.
        Torvane::Random::seed(7);
        _makePopups();
    }

    void TearDown() override
    {
        // The screens go before the sound manager and the statics, so no pop-up is left running on
        // state that has been reset.
        Torvane::ScreenManager::reset();
        Torvane::SoundManager::teardown();
        // Undoes the loopback output chosen by installSounds(), which would otherwise reach later
        // tests.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Rururuvo::GameSettings::resetState();
        Rururuvo::Screen_Popup::resetStatics();
        ScreenContentTest::TearDown();
    }

    // A won level's results with no bonus time and no drops.
    static Torvane::PropertyList results(int stars)
    {
        // The play time of 40 s is over the par time of 30 s, which is why no bonus time is left
        // to count.
        Torvane::PropertyList keys;
        keys.setValueForKey("Stars", Torvane::Property(stars));
        keys.setValueForKey("PlayTime", Torvane::Property(40.0f));
        keys.setValueForKey("ParTime", Torvane::Property(30.0f));
        keys.setValueForKey("Drops", Torvane::Property(0));
        keys.setValueForKey("SoundIndex", Torvane::Property(0));
        return keys;
    }

    static Torvane::PropertyList mysteryRow(int mysteryStars)
    {
        // Builds on a one-star result and adds the mystery keys, so the shared values stay the
        // same as in the plain case.
        Torvane::PropertyList keys = results(1);
        keys.setValueForKey("IsMystery", Torvane::Property(1));
        keys.setValueForKey("StarType", Torvane::Property(2));
        keys.setValueForKey("MysteryStars", Torvane::Property(mysteryStars));
        return keys;
    }

    // Pushed and entered over a plain screen.
    Rururuvo::Screen_Popup* openPopup(const Torvane::PropertyList& keys)
    {
        return open<Rururuvo::Screen_Popup>(Rururuvo::ST_Popup, keys);
    }

    // Queued only: the next frame enters it and runs its first update.
    Rururuvo::Screen_Popup* pushPopup(const Torvane::PropertyList& keys)
    {
        Torvane::ScreenManager::pushScreen(kPlainId);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
        Torvane::ScreenManager::commitScreenChanges();
        // A frame of zero length enters the screen without letting its animations advance.
        frames(1, 0.0f);
        return top();
    }

    // Lets one test open several pop-ups in turn: after the reset the loader and the pop-up's
    // maker are put in place again, ready for the next push.
    void closeAll()
    {
        Torvane::ScreenManager::reset();
        installScreenLoader();
        _makePopups();
    }

    static Rururuvo::Screen_Popup* top()
    {
        // Null when no pop-up is on the stack, which the loops below use to notice that it has
        // closed.
        return dynamic_cast<Rururuvo::Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }

    static void runUntilState(int state, float dt = 1.0f / 60.0f)
    {
        // Gives up after 2000 frames, about 33 s at the default step, or as soon as the pop-up is
        // gone. The assertions below end only this helper, so a caller that goes on to use the
        // pop-up has to check for a fatal failure itself.
        for (int i = 0; i < 2000 && top() && top()->mState != state; ++i)
            frames(1, dt);
        ASSERT_NE(top(), nullptr);
        ASSERT_EQ(top()->mState, state);
    }

    // Frame time spent in the state the pop-up is in now.
    static float secondsInState(int state, float dt = 1.0f / 60.0f)
    {
        int count = 0;
        // Counts the frames begun in the given state, so the result is a whole number of steps: 30
        // frames at 1/60 s give 0.5 s. It is 0 if the pop-up is in another state, and stops at
        // 2000 frames.
        while (top() && top()->mState == state && count < 2000) {
            frames(1, dt);
            ++count;
        }
        return static_cast<float>(count) * dt;
    }

    static Torvane::Widget_Label* label(int id)
    {
        // Needs an open pop-up; the result is null if the id is missing or belongs to another kind
        // of widget.
        return dynamic_cast<Torvane::Widget_Label*>(top()->mWidgetMgr->getWidget(id));
    }

    static Torvane::Widget_PushButton* button(int id)
    {
        return dynamic_cast<Torvane::Widget_PushButton*>(top()->mWidgetMgr->getWidget(id));
    }

    static void text(const std::string& key, const std::string& value)
    {
        // Writes to the current language only, so a later language change hides the entry.
        Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage][key] = value;
    }

    // Where the standard layout places a widget.
    float laidOutY(int id)
    {
        // Loads the layout a second time into a manager of its own, so the answer is the resting
        // place even while the open pop-up is animating its widgets.
        Torvane::WidgetManager widgets(nullptr, Torvane::ScreenCoord::sScreenSize);
        // Cleared first so that an earlier successful load cannot count for this one.
        sLayoutLoaded = false;
        Torvane::WidgetHelper::loadWidgetsXML(
            "/Data/SN_Popup-Lite.xml", &widgets, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void* data) {
                // The lambda captures nothing, so the outcome has to go into a static member.
                sLayoutLoaded = static_cast<Torvane::WidgetLoadResult*>(data)->ok;
            })));
        EXPECT_TRUE(sLayoutLoaded);
        Torvane::Widget* widget = widgets.getWidget(id);
        // -1 reports an id that the layout does not have.
        return widget ? widget->getLocalPosition().y : -1.0f;
    }

    // Inline allows the definition to stay in the header when several test files include it.
    static inline bool sLayoutLoaded = false;

    // Four short jingles in group 121, the mystery one in 295.
    void installSounds()
    {
        // The running manager is dropped first, so that the next one starts with the loopback
        // output and the list below.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        // 0.05 s at 16000 samples a second is 800 samples, short enough for a jingle to end within
        // a few frames.
        const std::vector<char> tone = SoundTestSupport::sineWav(440.0f, 16000, 0.05f);
        files->add("/Sfx/tone.wav", std::string(tone.begin(), tone.end()));
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"121\"><Sound filename=\"/Sfx/tone.wav\"/>"
                                        "<Sound filename=\"/Sfx/tone.wav\"/><Sound filename=\"/Sfx/tone.wav\"/>"
                                        "<Sound filename=\"/Sfx/tone.wav\"/></Group><Group id=\"295\">"
                                        "<Sound filename=\"/Sfx/tone.wav\"/></Group></SoundList>");
        // Comes last because it reads the list just added; the rate matches that of the tone.
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    // Packs of storyline 0: LP_ONE (open, two levels), LP_TWO (three stars
    // to open, not announced yet) and the bonus pack LP_BONUS_DRASKEL; one
    // collectible and one challenge.
    void openPackDatabase()
    {
        // Both levels start with no stars, so the three that LP_TWO asks for have yet to be
        // earned. The bonus pack differs from the others by its negative id and its PackType of 1.
        openPlayerDatabase(
            "CREATE TABLE LevelPackInfo(ID INTEGER PRIMARY KEY, PackName TEXT, Unlocked INTEGER, StarsRequired INTEGER,"
            " TileTexture TEXT, LightingColor TEXT, CurtainTexture TEXT, HasAlerted INTEGER, PackType INTEGER,"
            " Storyline INTEGER, FB_AlbumName TEXT);"
            "INSERT INTO LevelPackInfo VALUES(2, 'LP_ONE', 1, 0, 'pack_tile_one', '255 244 224', 'shower_curtain_01',"
            " 1, 0, 0, 'one');"
            "INSERT INTO LevelPackInfo VALUES(3, 'LP_TWO', 0, 3, 'pack_tile_two', '224 236 255', 'shower_curtain_02',"
            " 0, 0, 0, 'two');"
            "INSERT INTO LevelPackInfo VALUES(-4, 'LP_BONUS_DRASKEL', 1, 0, 'pack_tile_draskel', '', "
            " 'shower_curtain_draskel', 1, 1, 0, 'draskel');"
            "CREATE TABLE LevelInfo(ID INTEGER PRIMARY KEY, Name TEXT, Filename TEXT, PackName TEXT, Stars INTEGER,"
            " Unlocked INTEGER, IgnoreInStarCount INTEGER, IsBonus INTEGER, ParTime REAL, Type INTEGER,"
            " Available INTEGER);"
            "INSERT INTO LevelInfo VALUES(1, 'LN_ONE_1', '/Levels/one_1', 'LP_ONE', 0, 1, 0, 0, 30, 0, 1);"
            "INSERT INTO LevelInfo VALUES(2, 'LN_ONE_2', '/Levels/one_2', 'LP_ONE', 0, 1, 0, 0, 30, 0, 1);"
            "CREATE TABLE CollectibleInfo(ID INTEGER PRIMARY KEY, Unlocked INTEGER, Basename TEXT, HasViewed INTEGER);"
            "INSERT INTO CollectibleInfo VALUES(5, 1, 'spoon', 0);"
            "CREATE TABLE TolvekChallengeInfo(ID INTEGER PRIMARY KEY, Desc TEXT, Available INTEGER,"
            " LevelRequirements TEXT);"
            "INSERT INTO TolvekChallengeInfo VALUES(2, 'CH_DESC_2', 1, '');");
    }

private:
    static void _makePopups()
    {
        // Makes the test loader build a real pop-up for this id.
        screenMakers()[Rururuvo::ST_Popup] = [] { return new Rururuvo::Screen_Popup(); };
    }
};

} // namespace ScreensTest
