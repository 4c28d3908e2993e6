/*
 * Takes the offer to download sharper pictures through its states: asking for the network, fading
 * to the progress bar, downloading and leaving. The tests play the host by sending application
 * messages: 32 answers a network check, 48 starts the download, 49 carries its progress and 50
 * ends it. Messages act at once, while fades and waits advance only through the presenter's
 * update(), which the tests call with fixed steps. Sounds go to a loopback device, so a test can
 * measure how loud the mix was.
 */
#include "src/Screens/Notifications/NotificationTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Torvane/Sound/SoundTestSupport.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Rururuvo::HDAssetsNotification;
using Rururuvo::Notification;
using Rururuvo::NotificationSingleton;
using Torvane::Color;
using Torvane::Message;
using Torvane::Property;

namespace {

class HDAssetsNotificationTest : public ScreensTest::NotificationContentTest {
protected:
    void SetUp() override
    {
        NotificationContentTest::SetUp();
        // Any manager already running is dropped and the loopback output chosen before init()
        // below, so that the sounds are rendered into memory and not played.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_LOOPBACK;
        // Short enough to end inside one rendered tenth of a second.
        const std::vector<char> buzz = SoundTestSupport::sineWav(220.0f, 16000, 0.05f);
        files->add("/Sfx/buzz.wav", std::string(buzz.begin(), buzz.end()));
        files->add("/Audio/sounds.xml",
                   "<SoundList><Group id=\"11\"><Sound filename=\"/Sfx/buzz.wav\"/></Group></SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);

        // The cast is unchecked and relies on this name creating an HDAssetsNotification. The
        // fixture owns the result.
        presenter.reset(static_cast<HDAssetsNotification*>(Rururuvo::NotificationPresenter::create("hd_assets")));
        ASSERT_NE(presenter, nullptr);
        // Without its widgets the presenter refuses to show, and the tests would have nothing to
        // work on.
        ASSERT_TRUE(presenter->mWidgetsReady);
    }

    void TearDown() override
    {
        // The presenter goes first, while the sound manager and the base fixture it works with
        // still exist.
        presenter.reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        NotificationContentTest::TearDown();
    }

    // Delivery is immediate: the receivers have acted by the time this returns, so tests check the
    // effect on the next line without a frame between.
    static void send(int id, const Torvane::PropertyList& properties = Torvane::PropertyList())
    {
        Message message(Torvane::MC_APPLICATION, id);
        message.mProperties = properties;
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    template <typename W>
    W* widget(int id)
    {
        // Gives null for a widget of another type, so callers assert the pointer before they use
        // it.
        return dynamic_cast<W*>(presenter->mWidgetMgr.getWidget(id));
    }

    // The host answers network checks with the given status.
    void networkIs(int connected)
    {
        // The reply goes out while the check is still being delivered. Once pressDownload()
        // returns, question, answer and reaction are all over.
        bus->answers[31] = [connected](const Message&) {
            Torvane::PropertyList status;
            status.setValueForKey("IsConnected", Property(connected));
            send(32, status);
        };
    }

    // Events carry the id of the widget pressed: 2 is the download button, 3 the close button.
    void pressDownload() { presenter->handleEvent(2, Torvane::Widget::WidgetActionRet(), nullptr); }

    // Shows the offer and lets it finish entering.
    void show()
    {
        presenter->goNotify("Sharper pictures", -1.0f);
        // Ends at once if the presenter did not start to enter, so a refused offer cannot hang the
        // test.
        while (presenter->mState == Notification::NS_ENTERING)
            presenter->update(0.125f);
    }

    // Rendering moves the mix on by a tenth of a second, so each call measures, and uses up, what
    // was started since the last one.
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

    std::unique_ptr<HDAssetsNotification> presenter;
};

TEST_F(HDAssetsNotificationTest, TheDownloadButtonAsksForTheNetworkAndOnlyItsOwnAnswerCounts)
{
    show();
    networkIs(1);
    pressDownload();
    EXPECT_EQ(bus->count(31), 1);
    EXPECT_EQ(bus->count(47), 1) << "connected: the host's download alert";
    // The answer has used up the pending check, which is why the second answer below finds nobody
    // waiting.
    EXPECT_FALSE(presenter->mAwaitingNetwork);

    Torvane::PropertyList down;
    down.setValueForKey("IsConnected", Property(0));
    send(32, down);
    // A dialogue would reach the stack only with the next frame, so one has to pass before its
    // absence means anything.
    frames(1);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{}) << "an answer to another's check is ignored";
    EXPECT_EQ(bus->count(47), 1);
    // The alert alone starts nothing; the state changes when the host reports the start with
    // message 48.
    EXPECT_EQ(presenter->mDownloadState, HDAssetsNotification::DS_OFFER);
}

TEST_F(HDAssetsNotificationTest, WithoutNetworkTheDialogueExplainsWithOneNegativeSound)
{
    // Measures a single sound of the group as the yardstick for the presenter's own.
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
    const double one = loudness();
    ASSERT_GT(one, 100.0);
    // Renders once more to empty the mix, so that nothing of the yardstick is left in the later
    // measurement.
    loudness();

    show();
    networkIs(0);
    pressDownload();
    // Two copies started together would add up to about twice the loudness, far outside the tenth
    // allowed.
    EXPECT_NEAR(loudness(), one, one * 0.1) << "one sound of group 11";
    EXPECT_EQ(bus->count(47), 0);
    frames(1);
    ASSERT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{12});
    auto* dialogue = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->properties["DialogueType"].asInt(), 0);
    EXPECT_EQ(dialogue->properties["ID"].asInt(), 6);
    EXPECT_EQ(dialogue->properties["Header"].asString(), Torvane::TextManager::getString("WHOOPS"));
    EXPECT_EQ(dialogue->properties["Body"].asString(), Torvane::TextManager::getString("ERROR_NETWORK"));
    EXPECT_EQ(presenter->mState, Notification::NS_SHOWING) << "the offer stays";
}

TEST_F(HDAssetsNotificationTest, TheDownloadFadesTheOfferOutAndTheProgressInThenLeavesWhenDone)
{
    show();
    auto* download = widget<Torvane::Widget_PushButton>(2);
    auto* close = widget<Torvane::Widget_PushButton>(3);
    auto* message = widget<Torvane::Widget_Label>(1);
    auto* bar = widget<Torvane::Widget_ProgressBar>(4);
    auto* downloading = widget<Torvane::Widget_Label>(5);
    ASSERT_TRUE(download && close && message && bar && downloading);
    const Color buttonText = presenter->mButtonTextColor;

    Torvane::PropertyList progress;
    progress.setValueForKey("downloadProgress", Property(0.25f));
    send(49, progress);
    EXPECT_FLOAT_EQ(bar->mValue, 0.25f) << "the hidden bar moves while the offer shows";
    EXPECT_FALSE(bar->mVisible);

    send(48);
    EXPECT_EQ(presenter->mDownloadState, HDAssetsNotification::DS_OFFER_FADING_OUT);
    // Each update fades by the timer as it was before the step.
    const struct {
        float t;
        uint8_t white;
        // Each update of 0.15 s moves the timer by 0.3, so a fade takes half a second. At 0.3 the
        // white is 255 x 0.7, seen as 179. The fourth update passes 1 and enters the next state,
        // so its white of 26 is not compared.
        int state;
    } fadeOut[] = {{0.0f, 255, 1}, {0.3f, 179, 1}, {0.6f, 102, 1}, {0.9f, 26, 2}};
    for (const auto& step : fadeOut) {
        presenter->update(0.15f);
        EXPECT_EQ(presenter->mDownloadState, step.state);
        if (step.state == 1) {
            EXPECT_EQ(download->mColor, Color(step.white, step.white, step.white, step.white));
            EXPECT_EQ(close->mColor, Color(step.white, step.white, step.white, step.white));
            // The text has a colour of its own, so it is faded from the colour kept by the
            // presenter and not from white.
            EXPECT_EQ(download->mTextColor, HDAssetsNotification::faded(buttonText, step.t));
        }
    }
    EXPECT_FALSE(download->mVisible);
    EXPECT_FALSE(close->mVisible);
    EXPECT_FALSE(message->mVisible);
    EXPECT_TRUE(bar->mVisible);
    EXPECT_TRUE(downloading->mVisible);
    EXPECT_EQ(bar->mTintColor, Color(0, 0, 0, 0));

    presenter->update(0.15f);
    EXPECT_EQ(bar->mTintColor, Color(0, 0, 0, 0)) << "the fade in starts from nothing";
    presenter->update(0.15f);
    // The timer began again at 0 for the fade in, so the second update draws at 0.3: 255 x 0.3 =
    // 76.5, seen as 76.
    EXPECT_EQ(bar->mTintColor, Color(76, 76, 76, 76));
    presenter->update(0.15f);
    presenter->update(0.15f);
    EXPECT_EQ(presenter->mDownloadState, HDAssetsNotification::DS_DOWNLOADING);

    progress.setValueForKey("downloadProgress", Property(0.5f));
    send(49, progress);
    EXPECT_FLOAT_EQ(bar->mValue, 0.5f);

    send(50);
    EXPECT_TRUE(NotificationSingleton::getInstancePtr()->mReloadAfterDownload);
    // 16 x 0.125 s is exactly 2 s, at which the page is still held; the next update makes it
    // leave.
    for (int i = 0; i < 16; ++i)
        presenter->update(0.125f);
    EXPECT_EQ(presenter->mState, Notification::NS_SHOWING) << "held for 2 s";
    presenter->update(0.125f);
    EXPECT_EQ(presenter->mDownloadState, HDAssetsNotification::DS_FINISHED);
    EXPECT_EQ(presenter->mState, Notification::NS_LEAVING);
    while (presenter->mState != Notification::NS_HIDDEN)
        presenter->update(0.125f);

    // Shows the same presenter a second time, so everything the download changed has to be put
    // back: state, bar, visibility, text and colours.
    show();
    EXPECT_EQ(presenter->mDownloadState, HDAssetsNotification::DS_OFFER);
    EXPECT_FLOAT_EQ(bar->mValue, 0.0f) << "the next offer starts with an empty bar";
    EXPECT_FALSE(bar->mVisible);
    EXPECT_TRUE(download->mVisible && close->mVisible && message->mVisible);
    EXPECT_EQ(download->mTextColor, buttonText);
    EXPECT_EQ(message->mText, "Sharper pictures");
}

TEST_F(HDAssetsNotificationTest, AFailedDownloadLeavesWithoutReloadingTheScreens)
{
    const struct {
        const char* name;
        bool hasKey;
        int success;
        // A missing key counts as success: only an explicit 0 keeps the screens from reloading.
        bool reload;
    } cases[] = {{"failed", true, 0, false}, {"succeeded", true, 1, true}, {"without the key", false, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag lives in the singleton and outlasts a case, so one that set it would hide a
        // wrong result in the next.
        NotificationSingleton::getInstancePtr()->mReloadAfterDownload = false;
        show();
        send(48);
        Torvane::PropertyList done;
        if (c.hasKey)
            done.setValueForKey("success", Property(c.success));
        // The end arrives before any update, with the offer still fading out. The presenter must
        // leave on the 17th update all the same.
        send(50, done);
        EXPECT_EQ(NotificationSingleton::getInstancePtr()->mReloadAfterDownload, c.reload);
        for (int i = 0; i < 17; ++i)
            presenter->update(0.125f);
        EXPECT_EQ(presenter->mState, Notification::NS_LEAVING) << "leaves 2 s later either way";
        // Lets the presenter hide completely, so that the next case shows it from the same
        // starting point.
        while (presenter->mState != Notification::NS_HIDDEN)
            presenter->update(0.125f);
    }
}

TEST_F(HDAssetsNotificationTest, TheCloseButtonDismissesAndAnUnloadedPresenterStaysHidden)
{
    show();
    presenter->handleEvent(3, Torvane::Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(presenter->mState, Notification::NS_LEAVING);

    // Built directly and not through create(), it has no widgets loaded, and goNotify() must leave
    // it hidden.
    HDAssetsNotification unloaded;
    unloaded.goNotify("Sharper pictures", -1.0f);
    EXPECT_EQ(unloaded.mState, Notification::NS_HIDDEN);
}

} // namespace
