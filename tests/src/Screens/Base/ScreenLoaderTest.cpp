/*
 * Tests the factory that turns screen ids into screens, the game's transition factory, and the
 * sounds that widgets make when a finger touches them. The loader tests call the factories
 * directly and then through the ScreenManager, where pushes take effect once they are committed
 * and a frame has run. The sound tests play two tones of different pitch into a loopback device
 * and tell them apart by counting zero crossings, so nothing has to be audible.
 */
#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Base/ScreenLoader.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Transitions/CustomTransitionLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using Rururuvo::ScreenLoader;

namespace {

// The gaps in the id range: of 1 to 38, three ids are unassigned, which leaves 35 that must make a
// screen.
bool namesNoScreen(unsigned int id)
{
    return id == 0 || id == 24 || id == 33 || id == 35 || id > 38;
}

class ScreenLoaderTest : public ScreensTest::ScreenContentTest {
protected:
    // Loaders and transition functions are registered in static state, so they are dropped here or
    // the next test would start with them.
    void TearDown() override
    {
        Torvane::TransitionLoader::reset();
        Rururuvo::CustomTransitionLoader::reset();
        ScreensTest::ScreenContentTest::TearDown();
        ScreenLoader::reset();
    }

    // The real main menu: with the birth date known it stays alone on the
    // stack instead of sending the player to the age gate.
    void openPlayerWithBirthDate()
    {
        openPlayerDatabase("CREATE TABLE PlayerData(ID INTEGER PRIMARY KEY, EventName TEXT, EventValue INTEGER, "
                           "EventStringValue TEXT); INSERT INTO PlayerData(EventName, EventValue) VALUES('EDOB', 1);");
    }
};

TEST_F(ScreenLoaderTest, EveryAssignedIdMakesAFreshScreenOfItsIdAndTheOthersNone)
{
    ScreenLoader loader;
    for (unsigned int id = 0; id <= 40; ++id) {
        // The request starts with a bogus pointer. An unassigned id must come back as null, which
        // shows that the loader writes the field itself and does not just leave it alone.
        Torvane::ScreenManager::ScreenLoadParams first{id, reinterpret_cast<Torvane::GameScreen*>(0x1)};
        loader.screenFromName(&first);
        if (namesNoScreen(id)) {
            EXPECT_EQ(first.screen, nullptr) << id;
            continue;
        }
        Torvane::ScreenManager::ScreenLoadParams second{id, nullptr};
        loader.screenFromName(&second);
        // Takes ownership of both screens and keeps them alive together. If the first were freed
        // before the second was made, both could get the same address and the comparison below
        // would mean nothing.
        std::unique_ptr<Torvane::GameScreen> a(first.screen), b(second.screen);
        ASSERT_NE(a, nullptr) << id;
        ASSERT_NE(b, nullptr) << id;
        EXPECT_NE(a.get(), b.get()) << id;
        EXPECT_EQ(a->mName, id);
        EXPECT_NE(dynamic_cast<Rururuvo::VLScreen*>(a.get()), nullptr) << id;
    }
}

TEST_F(ScreenLoaderTest, TheGamesTransitionFactoryLeavesEveryTypeToTheEngine)
{
    // A second init must not register again, so the count below stays at 2.
    Rururuvo::CustomTransitionLoader::init();
    Rururuvo::CustomTransitionLoader::init();
    EXPECT_EQ(Torvane::TransitionLoader::mTransitionFunctions.size(), 2u);
    std::unique_ptr<Torvane::Transition> fade(Torvane::TransitionLoader::createTransition(1));
    EXPECT_NE(dynamic_cast<Torvane::Transition_Fade*>(fade.get()), nullptr);
    EXPECT_EQ(Torvane::TransitionLoader::createTransition(6), nullptr);

    Rururuvo::CustomTransitionLoader own;
    // Asked directly for type 1, which createTransition served as a fade above, the game's own
    // factory must overwrite the bogus pointer with null, leaving the type to the engine.
    Torvane::TransitionLoader::TransitionLoadParams request{1, reinterpret_cast<Torvane::Transition*>(0x1)};
    own.transitionFromName(&request);
    EXPECT_EQ(request.transition, nullptr);
}

TEST_F(ScreenLoaderTest, InstalledLoaderServesThePushes)
{
    openPlayerWithBirthDate();
    Torvane::ScreenManager::reset();
    // Installing twice must leave one loader function.
    ScreenLoader::install();
    ScreenLoader::install();
    EXPECT_EQ(Torvane::ScreenManager::mLoaderFunctions.size(), 1u);

    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::pushScreen(9);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, 9}));

    // The key is raised as a flag that the next frames pick up: 9 leaves the stack and 3 stays.
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(2);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3}));
}

// Focus sounds: the press tone is low, the release tone high, so the mix
// tells which group played.
class FocusSoundTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        Torvane::SoundManager::teardown();
        // Set while no sound manager exists, so that the one started below renders into memory,
        // which heard() reads.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        const std::vector<char> low = SoundTestSupport::sineWav(200.0f, 16000, 0.5f);
        const std::vector<char> high = SoundTestSupport::sineWav(2000.0f, 16000, 0.5f);
        files->add("/Sfx/low.wav", std::string(low.begin(), low.end()));
        files->add("/Sfx/high.wav", std::string(high.begin(), high.end()));
        // Group 140 holds the low tone and 141 the high one, so pitch alone tells which group a
        // focus event played.
        files->add("/Audio/sounds.xml",
                   "<SoundList><Group id=\"140\"><Sound filename=\"/Sfx/low.wav\"/></Group>"
                   "<Group id=\"141\"><Sound filename=\"/Sfx/high.wav\"/></Group></SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    }

    void TearDown() override
    {
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        ScreenContentTest::TearDown();
    }

    // "none", "press" or "release", from the zero crossings of the next tenth of a second.
    static std::string heard()
    {
        Torvane::AudioDevice* device = Torvane::SoundManager::getInstancePtr()->getAudioDevice();
        Torvane::AudioDeviceSoftwareFormat format;
        device->getSoftwareFormat(&format);
        const int frames = format.sampleRate / 10;
        // Rendering moves playback on, so each call hears the tenth of a second after the previous
        // one. At 16000 Hz that is 1600 frames, with one sample per channel in each.
        std::vector<int16_t> mixed(static_cast<size_t>(frames) * format.outputChannels);
        device->renderLoopback(mixed.data(), frames);
        if (SoundTestSupport::rms(mixed) < 100.0)
            return "none";
        int crossings = 0;
        // Samples are interleaved. Stepping by the channel count follows the first channel only,
        // and starting at its second sample gives each one a predecessor to compare signs with.
        for (size_t i = format.outputChannels; i < mixed.size(); i += format.outputChannels)
            crossings += (mixed[i] >= 0) != (mixed[i - format.outputChannels] >= 0);
        // 200 Hz crosses about 40 times in 0.1 s, 2000 Hz about 400 times.
        return crossings < 150 ? "press" : "release";
    }
};

TEST_F(FocusSoundTest, PushButtonsSoundOnPressAndRelease)
{
    auto* under = new ScreensTest::PlainScreen(3);
    std::unique_ptr<ScreensTest::PlainScreen> owner(under);
    auto* button = new Torvane::Widget_PushButton(7, Torvane::Vector2(10, 10), Torvane::Vector2(10, 10));
    under->mWidgetMgr->addWidget(button, 0);
    heard();
    const struct {
        Torvane::FocusEvent event;
        const char* sound;
    } cases[] = {
        {Torvane::FE_FINGER_DOWN, "press"},    {Torvane::FE_FINGER_UP, "release"},
        {Torvane::FE_FINGER_LEFT, "release"},  {Torvane::FE_FINGER_ENTERED, "none"},
        {Torvane::FE_FINGER_MOVED, "none"},    {Torvane::FE_FINGER_STAYED, "none"},
        {Torvane::FE_FINGER_LOST, "none"},
    };
    for (const auto& c : cases) {
        under->handleFocus(button, c.event);
        EXPECT_EQ(heard(), c.sound) << c.event;
        // Four more reads play out another 0.4 seconds, so that the tail of this tone is not taken
        // for the sound of the next event.
        heard();
        heard();
        heard();
        heard();
    }
}

TEST_F(FocusSoundTest, OtherWidgetsAndQuietButtonsAreSilent)
{
    ScreensTest::PlainScreen* screen = new ScreensTest::PlainScreen(3);
    std::unique_ptr<ScreensTest::PlainScreen> owner(screen);
    auto* reactsOnDown = new Torvane::Widget_PushButton(1, Torvane::Vector2(10, 10), Torvane::Vector2(10, 10),
                                                        Torvane::SharedPtr<Torvane::Texture>(), true);
    auto* disabled = new Torvane::Widget_PushButton(2, Torvane::Vector2(10, 10), Torvane::Vector2(10, 10));
    disabled->setEnabled(false);
    auto* label = new Torvane::Widget_Label(3, Torvane::Vector2(10, 10), Torvane::Vector2(10, 10));
    for (Torvane::Widget* widget : std::initializer_list<Torvane::Widget*>{reactsOnDown, disabled, label}) {
        screen->mWidgetMgr->addWidget(widget, 0);
        heard();
        screen->handleFocus(widget, Torvane::FE_FINGER_DOWN);
        // Down and up are both sent before listening, so a tone from either one fails the check.
        screen->handleFocus(widget, Torvane::FE_FINGER_UP);
        EXPECT_EQ(heard(), "none") << widget->getName();
    }
}

TEST_F(FocusSoundTest, PageButtonIsSilentOnlyUnderTheLevelSelect)
{
    // The button sits on a separate screen 4 that is never pushed. Only the id on top of the stack
    // differs between the rounds, so that is what decides whether button 101 is silent.
    for (unsigned int topId : {2u, 3u}) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        Torvane::ScreenManager::pushScreen(topId);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        ScreensTest::PlainScreen other(4);
        auto* button = new Torvane::Widget_PushButton(101, Torvane::Vector2(10, 10), Torvane::Vector2(10, 10));
        other.mWidgetMgr->addWidget(button, 0);
        heard();
        other.handleFocus(button, Torvane::FE_FINGER_DOWN);
        EXPECT_EQ(heard(), topId == 2 ? "none" : "press") << topId;
    }
}

} // namespace
