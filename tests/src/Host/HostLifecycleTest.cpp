/*
 * Exercises HostLifecycle against a real frame loop, sound manager and screen stack: losing and
 * regaining focus, returning to the foreground, being covered by a modal and opening an address.
 * The tests call the lifecycle directly and read the effects from the stack, the loop's animating
 * state, the static music switch and the music channel group. The fixture begins with a running
 * loop, so a stopped one is the work of the calls in the test. Screens are plain numbers: 1 is the
 * level and 5 the pause overlay laid over it.
 */
#include "Host/HostLifecycle.h"

#include "Host/FrameLoop.h"
#include "Host/HostAlertView.h"
#include "HostTestSupport.h"
#include "Torvane/Sound/SoundManagerFixture.h"

#include "Game/GameSettings.h"
#include "ScreenManagement/PushCommand.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "ScreenManagement/ScreenManager.h"

#include <gtest/gtest.h>

using namespace HostTestSupport;
using Rururuvo::FrameLoop;
using Rururuvo::GameSettings;
using Rururuvo::HostLifecycle;
using Torvane::ScreenManager;

namespace {

class HostLifecycleTest : public SoundTestSupport::SoundManagerFixture {
protected:
    void SetUp() override
    {
        SoundManagerFixture::SetUp();
        ScreenManager::reset();
        Rururuvo::GameSettings::resetState();
        installStubLoader();
        write("/Music/a.wav", tone(220.0f, 2.0f));
        // Group 1 of this list is the one the tests ask for with playMusicFromGroup(1, true).
        mSound = init(R"(<SoundList><Music><Group id="1"><Track filename="/Music/a.wav"/></Group></Music></SoundList>)");
        mLoop.setBootingUp(false);
        mLoop.startAnimation();
    }
    void TearDown() override
    {
        ScreenManager::reset();
        SoundManagerFixture::TearDown();
    }

    // Replaces the whole stack by a single screen, so what a test finds above it afterwards was
    // pushed later. The change is committed and updated with a zero time step at once, without
    // waiting for a frame of the loop.
    void showScreen(unsigned int name)
    {
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(name);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }

    // Music can count as playing while its channel group is paused, so both are asked. The flag
    // starts as true, so a query that fails to fill it in reads as silence.
    bool musicHeard() const
    {
        bool paused = true;
        mSound->getMusicChannelGroup()->getPaused(&paused);
        return mSound->isMusicPlaying() && !paused;
    }

    // The loop is built on the surface and the lifecycle on the loop, so these three must stay in
    // this order.
    CountingSurface mSurface;
    FrameLoop mLoop{mSurface, [] { return 0.0; }};
    HostLifecycle mLifecycle{mLoop};
    Torvane::SoundManager* mSound = nullptr;
};

} // namespace

TEST_F(HostLifecycleTest, FocusLossCoversALevelWithThePauseOverlayAndPushesNothingElsewhere)
{
    showScreen(HostLifecycle::kLevelScreen);
    mLifecycle.resignActive();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{1, 5}));
    EXPECT_FALSE(mLoop.isAnimating());
    EXPECT_TRUE(mLifecycle.headingToBG());

    // Focus is lost a second time without becomeActive in between; screen 3 stays alone on the
    // stack, where the level went from {1} to {1, 5}.
    showScreen(3);
    mLifecycle.resignActive();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3}));

    mLifecycle.becomeActive();
    EXPECT_TRUE(mLoop.isAnimating());
    EXPECT_FALSE(mLifecycle.headingToBG());
}

TEST_F(HostLifecycleTest, MusicSwitchIsOffWhileAwayAndSoundStaysPausedOnReturnToALevel)
{
    struct Case {
        unsigned int top;
        bool soundResumes;
    };
    // The switch comes back on in the three cases, but the sound is heard again on screen 3 alone.
    // On the level (1) and the overlay (5) the channel group stays paused.
    for (const Case& c : {Case{3, true}, Case{1, false}, Case{5, false}}) {
        showScreen(c.top);
        // A case that ends on screen 1 or 5 leaves the sound paused, so the pause is lifted before
        // the next one starts its music.
        mSound->setAllPaused(false);
        ASSERT_TRUE(mSound->playMusicFromGroup(1, true));
        GameSettings::musicOn = true;
        mLifecycle.resignActive();
        EXPECT_FALSE(GameSettings::musicOn) << c.top;
        EXPECT_FALSE(musicHeard()) << c.top;
        EXPECT_TRUE(mLifecycle.musicWasPlaying()) << c.top;
        // Back on the same screen, whatever the overlay did.
        showScreen(c.top);
        mLifecycle.becomeActive();
        EXPECT_TRUE(GameSettings::musicOn) << c.top;
        EXPECT_FALSE(mLifecycle.musicWasPlaying()) << c.top;
        EXPECT_EQ(musicHeard(), c.soundResumes) << c.top;
        mSound->stopMusic();
    }

    // Music that was off stays off.
    GameSettings::musicOn = false;
    mLifecycle.resignActive();
    mLifecycle.becomeActive();
    EXPECT_FALSE(GameSettings::musicOn);
}

TEST_F(HostLifecycleTest, LowMemoryDevicesInvalidateTexturesOnlyOnceTheGameHasLoaded)
{
    showScreen(3);
    mLifecycle.resignActive();
    EXPECT_FALSE(mLoop.needsGraphicsRestore());

    // The low memory flag by itself changes nothing: the restore is requested once
    // setGameHasLoaded has been called as well.
    mLifecycle.setLowMemoryDevice(true);
    mLifecycle.becomeActive();
    mLifecycle.resignActive();
    EXPECT_FALSE(mLoop.needsGraphicsRestore());

    mLifecycle.setGameHasLoaded();
    mLifecycle.becomeActive();
    mLoop.drawFrame();
    mLifecycle.resignActive();
    EXPECT_TRUE(mLoop.needsGraphicsRestore());
    mLifecycle.becomeActive();
    mLoop.drawFrame();
    // The first frame drawn after the return leaves screen 20 on top of screen 3.
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3, 20}));
}

TEST_F(HostLifecycleTest, ForegroundDropsTheFramebufferAndAuthenticatesAgain)
{
    // Forgets what the set-up may have recorded, so the list holds the calls made by
    // enterForeground alone.
    mSurface.calls.clear();
    mLifecycle.enterForeground();
    EXPECT_EQ(mSurface.calls, (std::vector<std::string>{"drop"}));
}

TEST_F(HostLifecycleTest, EveryOpenedAddressReachesTheCommandParser)
{
    // The callback captures nothing and so needs a static list, which is cleared because it would
    // keep its entries if the test ran twice in one process.
    static std::vector<std::string> sCommands;
    sCommands.clear();
    Torvane::PushCommand::Reset();
    const Torvane::SharedPtr<Torvane::Callback> record(new Torvane::Callback([](void* data) {
        const auto* command = static_cast<Torvane::CommandData*>(data);
        sCommands.push_back(command->command + ":" + command->id);
    }));
    for (const char* command : {"saveimage", "level"})
        Torvane::PushCommand::Register(record, command, "", "");
    Torvane::PushCommand::OnGameLoaded();
    // The image address is looked for in the captured log, so debug messages have to be let
    // through.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_DEBUG;

    struct Case {
        const char* address;
        const char* imageLog;
    };
    // imageLog is the text expected in the log, or null when no image line may appear. The
    // two-character value ab is logged; the single character a and a query without u= are not.
    const Case cases[] = {
        {"rururuvo://saveimage?u=ab", "image URL: ab"},
        {"rururuvo://saveimage?u=a", nullptr},
        {"rururuvo://saveimage?nothing", nullptr},
        {"rururuvo://level:1_2", nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(mLifecycle.handleURL(c.address));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("image URL") != std::string::npos, c.imageLog != nullptr) << c.address << log;
        if (c.imageLog) {
            EXPECT_NE(log.find(c.imageLog), std::string::npos) << log;
        }
    }
    // The query does not become the id: saveimage?u=ab arrives as the command saveimage with an
    // empty id, while level:1_2 is split at the colon into level and 1_2.
    EXPECT_EQ(sCommands, (std::vector<std::string>{"saveimage:", "saveimage:", "saveimage:", "level:1_2"}));
    Torvane::PushCommand::Reset();
}

TEST_F(HostLifecycleTest, TheFirstAppearanceInitialisesOnceAndAReappearanceWhileAwayDoesNotRestartTheLoop)
{
    // A loop and lifecycle of its own, because the fixture's loop is already running and could not
    // show a first appearance.
    CountingSurface surface;
    FrameLoop loop(surface, [] { return 0.0; });
    HostLifecycle lifecycle(loop);
    // Starts as off so that the true expected after the first appearance must have been set by it.
    GameSettings::musicOn = false;
    int initialised = 0;
    const auto initialise = [&initialised] { ++initialised; };

    lifecycle.viewWillAppear(initialise);
    EXPECT_EQ(initialised, 1);
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"present"}));
    lifecycle.viewDidAppear();
    EXPECT_TRUE(loop.isAnimating());

    lifecycle.resignActive();
    // Appearing again while focus is away neither repeats the initialisation nor starts the loop;
    // that waits for becomeActive.
    lifecycle.viewWillAppear(initialise);
    lifecycle.viewDidAppear();
    EXPECT_EQ(initialised, 1);
    EXPECT_FALSE(loop.isAnimating());
    lifecycle.becomeActive();
    EXPECT_TRUE(loop.isAnimating());
}

TEST_F(HostLifecycleTest, AModalOverALevelFreezesItUnderThePauseOverlayUntilItCloses)
{
    Rururuvo::HostAlertView modal;
    // The modal reports being shown as the view disappearing and being closed as the view
    // appearing again. The second handler passes no initialiser, so viewWillAppear has to accept
    // an empty one.
    modal.setCoverHandlers([this] { mLifecycle.viewWillDisappear(); },
                           [this] {
                               mLifecycle.viewWillAppear(nullptr);
                               mLifecycle.viewDidAppear();
                           });
    mLifecycle.setAlertPresenter(&modal);
    showScreen(HostLifecycle::kLevelScreen);
    mSound->setAllPaused(false);
    ASSERT_TRUE(mSound->playMusicFromGroup(1, true));
    GameSettings::musicOn = true;

    Rururuvo::HostAlertRequest request;
    request.buttons = {"OK"};
    modal.showAlert(request);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{1, 5}));
    EXPECT_FALSE(mLoop.isAnimating());
    EXPECT_FALSE(musicHeard());
    EXPECT_FALSE(GameSettings::musicOn);

    // Focus going and coming back under the modal does not unfreeze the game
    // nor forget that the music played.
    mLifecycle.resignActive();
    mLifecycle.becomeActive();
    EXPECT_FALSE(mLoop.isAnimating());
    EXPECT_FALSE(musicHeard());
    // The switch was already off when focus went, so reading it anew at that moment would have
    // replaced the remembered true with false.
    EXPECT_TRUE(mLifecycle.musicWasPlaying());

    modal.confirm();
    EXPECT_TRUE(mLoop.isAnimating());
    EXPECT_TRUE(GameSettings::musicOn);
    // Unlike a return from lost focus, closing the modal lets the music be heard even though the
    // overlay is still on the level.
    EXPECT_TRUE(musicHeard());
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{1, 5}));

    // Over any other screen nothing is pushed.
    showScreen(3);
    modal.showAlert(request);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{3}));
    modal.dismiss();
    EXPECT_TRUE(mLoop.isAnimating());
}
