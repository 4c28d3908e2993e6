#include "support/ScreenContentFixture.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Stories/Screen_MysteryShow.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rururuvo::Screen_MysteryShow;

const float kDt = 1.0f / 60.0f;
// Where the stub's stage rests away from its laid-out place.
const Torvane::Vector2 kStageOffset(10.0f, 20.0f);

// The curtain in its role under the show, without its own pictures and
// timeline: it counts the calls that ask it to open, and its stage stands a
// little off its rest position, so positions must follow it.
class StubCurtain : public Rururuvo::Screen_Popup {
public:
    StubCurtain()
    {
        mCurtainOnly = true;
        mMysteryPanelPos = Torvane::Vector2(160.0f, 240.0f);
        mWidgetMgr->addWidget(
            new Torvane::Widget_Label(200, mMysteryPanelPos + kStageOffset, Torvane::Vector2(100.0f, 40.0f)), 0);
    }
    void loadPropertyList(const Torvane::PropertyList&) override {}
    void enter() override {}
    void exit() override {}
    void draw(int) override {}
    void update(float, bool) override
    {
        // Counting each call: the real curtain ignores a second one.
        if (mIsExiting) {
            ++exits;
            mIsExiting = false;
        }
    }
    int exits = 0;
};

class Screen_MysteryShowTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        // The props' pictures and the sounds are left out on purpose.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        // The duck's rig and the props without their pictures: animations
        // and their lengths.
        for (const char* name : {"/Data/SN_MysteryShow.xml", "/Skeletons/mystery_duck.skeleton",
                                 "/Animations/Mystery_Duck.xml", "/Animations/mystery_duck_animations.xml",
                                 "/Sprites/mystery_curtain.sprite", "/Sprites/mystery_box_top.sprite",
                                 "/Sprites/mystery_box_bottom.sprite"})
            files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
        const std::string curves = std::string(CONTENT_DIR) + "/Curves/Rigs/mystery_duck";
        for (const auto& entry : std::filesystem::directory_iterator(curves))
            files->add("/Curves/Rigs/mystery_duck/" + entry.path().filename().string(),
                       ScreensTest::readFile(entry.path().string()));
        mSavedPack = Rururuvo::GameSettings::currentLevelPackIndex;
        Rururuvo::GameSettings::currentLevelPackIndex = 4;
    }
    void TearDown() override
    {
        Rururuvo::GameSettings::currentLevelPackIndex = mSavedPack;
        Torvane::ScreenManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        ScreenContentTest::TearDown();
    }

    // The level (a plain screen), the stub curtain and the show over them.
    Screen_MysteryShow* openShow(int packIndex)
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new StubCurtain(); };
        ScreensTest::screenMakers()[Rururuvo::ST_MysteryShow] = [] { return new Screen_MysteryShow(); };
        Torvane::PropertyList keys;
        keys.setValueForKey("PackIndex", Torvane::Property(packIndex));
        keys.setValueForKey("IsMystery", Torvane::Property(1));
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, keys);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_MysteryShow, keys);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        return dynamic_cast<Screen_MysteryShow*>(Torvane::ScreenManager::peekTop());
    }

    static StubCurtain* curtain()
    {
        return dynamic_cast<StubCurtain*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }

    // Frames until the show leaves the state; returns the seconds it took.
    static float runWhileIn(Screen_MysteryShow* show, Screen_MysteryShow::VerarovArozAnimationState state)
    {
        int count = 0;
        while (show->mState == state && count < 2000) {
            frames(1, kDt);
            ++count;
        }
        return count * kDt;
    }

    static void tap(Screen_MysteryShow* show)
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = 3;
        show->handleEvent(0, ret, nullptr);
    }

    int skips() const
    {
        int n = 0;
        for (const Torvane::Message& message : bus->messages)
            n += message.mID == Rururuvo::MID_LogAnalyticsEvent && message.mProperties.keyExists("MysteryCinematicSkipped");
        return n;
    }

    int mSavedPack = 0;
};

TEST_F(Screen_MysteryShowTest, EachPackPlaysItsActAndOpensTheCurtainOnce)
{
    const struct {
        int pack;
        Screen_MysteryShow::VerarovArozAnimationState act;
    } cases[] = {
        {0, Screen_MysteryShow::MDAS_WAND_INTRO},    {1, Screen_MysteryShow::MDAS_CURTAIN_INTRO},
        {2, Screen_MysteryShow::MDAS_BOX_INTRO},     {3, Screen_MysteryShow::MDAS_HAT_INTRO},
        {4, Screen_MysteryShow::MDAS_WAND_INTRO},    {5, Screen_MysteryShow::MDAS_CURTAIN_INTRO},
    };
    for (const auto& c : cases) {
        Screen_MysteryShow* show = openShow(c.pack);
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->mState, Screen_MysteryShow::MDAS_HOP_ENTRANCE) << c.pack;
        runWhileIn(show, Screen_MysteryShow::MDAS_HOP_ENTRANCE);
        ASSERT_EQ(show->mState, Screen_MysteryShow::MDAS_ARRIVAL) << c.pack;
        EXPECT_NEAR(runWhileIn(show, Screen_MysteryShow::MDAS_ARRIVAL), 2.0f, 1.5f * kDt) << c.pack;
        EXPECT_EQ(show->mState, c.act) << c.pack;
        EXPECT_EQ(curtain()->exits, 0) << c.pack;
        frames(8 * 60, kDt);
        EXPECT_EQ(show->mState, c.act) << "the act stays when it finishes";
        EXPECT_TRUE(show->mExiting) << c.pack;
        EXPECT_EQ(curtain()->exits, 1) << c.pack;
    }
}

TEST_F(Screen_MysteryShowTest, TheDuckHopsInForFourHopsAndStopsOnItsMark)
{
    Screen_MysteryShow* show = openShow(1);
    ASSERT_NE(show, nullptr);
    ASSERT_NE(show->mDuck, nullptr);
    const float hop = show->mDuck->getAnimationLength("HopEntrance");
    ASSERT_GT(hop, 0.0f);
    EXPECT_NEAR(show->_duckPosition().x, 1.2f * 320.0f + kStageOffset.x, 1.0f);
    frames(1, kDt);
    float last = show->_duckPosition().x;
    int count = 1;
    while (show->mState == Screen_MysteryShow::MDAS_HOP_ENTRANCE && count < 1000) {
        EXPECT_LE(show->_duckPosition().x, last) << "walks in one way";
        last = show->_duckPosition().x;
        frames(1, kDt);
        ++count;
    }
    EXPECT_NEAR(count * kDt, 4.0f * hop, 1.5f * kDt);
    EXPECT_NEAR(last, 0.5f * 320.0f + kStageOffset.x, 0.7f * 320.0f * kDt / (4.0f * hop) + 0.01f);
    EXPECT_EQ(show->_duckPosition(), Torvane::Vector2(0.5f * 320.0f, 0.92f * 480.0f) + kStageOffset);
}

TEST_F(Screen_MysteryShowTest, TheCurtainActSlidesTheCurtainInOverOneAndAHalfSeconds)
{
    Screen_MysteryShow* show = openShow(1);
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->mCurtain->mVisible);
    runWhileIn(show, Screen_MysteryShow::MDAS_HOP_ENTRANCE);
    runWhileIn(show, Screen_MysteryShow::MDAS_ARRIVAL);
    ASSERT_EQ(show->mState, Screen_MysteryShow::MDAS_CURTAIN_INTRO);

    show->_updateCurtainAct(0.0f);
    EXPECT_TRUE(show->mCurtain->mVisible);
    EXPECT_NEAR(show->mCurtain->getLocalPosition().x, -0.4f * 320.0f + kStageOffset.x, 0.01f);
    EXPECT_NEAR(show->mCurtain->getLocalPosition().y, 0.79f * 480.0f + kStageOffset.y, 0.01f);
    show->_updateCurtainAct(0.75f);
    EXPECT_GT(show->mCurtain->getLocalPosition().x, 0.2f * 320.0f) << "a quarter sine: ahead of a straight line";
    while (show->mStateTime < 1.5f)
        frames(1, kDt);
    EXPECT_NEAR(show->mCurtain->getLocalPosition().x, 0.5f * 320.0f + kStageOffset.x, 0.01f);
    EXPECT_EQ(show->mStep, 0);
    while (show->mStateTime < 3.6f)
        frames(1, kDt);
    EXPECT_EQ(show->mStep, 1) << "the curtain opens after 3.5 s";
    ASSERT_TRUE(show->mCurtain->getCurrentAnimation());
    EXPECT_EQ(show->mCurtain->getCurrentAnimation()->getName(), "curtainopen");
}

// The voice clips go to the sound manager over the silent output; each is
// read from the content as it is played, so the reads are what was heard.
TEST_F(Screen_MysteryShowTest, EachActPlaysItsVoiceClipsAtTheTimesItNames)
{
    for (const char* clip : {"003", "006", "007", "008", "011", "012", "013", "019"}) {
        const std::string name = std::string("/Audio/Duckies/PLIX") + clip + ".wav";
        files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));
    }
    files->add("/Audio/sounds.xml", "<SoundList/>");
    Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 8000);
    // The props' flip-books take their lengths from their frames' atlas.
    for (const char* name : {"/Textures/mystery_atlas.imagelist", "/Textures/mystery_atlas_page.png"})
        files->add(name, ScreensTest::readFile(std::string(CONTENT_DIR) + name));

    struct Heard {
        std::string clip;
        float at;
    };
    const auto clip = [](const char* number) { return std::string("/Audio/Duckies/PLIX") + number + ".wav"; };
    for (int pack = 0; pack < 4; ++pack) {
        const size_t before = files->reads().size();
        Screen_MysteryShow* show = openShow(pack);
        ASSERT_NE(show, nullptr);
        std::vector<std::string> entry(files->reads().begin() + static_cast<long>(before), files->reads().end());
        EXPECT_EQ(std::count(entry.begin(), entry.end(), clip("003")), 1) << "pack " << pack << ": on entering";
        runWhileIn(show, Screen_MysteryShow::MDAS_HOP_ENTRANCE);
        runWhileIn(show, Screen_MysteryShow::MDAS_ARRIVAL);

        // The act entered in the last frame; what that frame played counts.
        std::vector<Heard> heard;
        size_t seen = files->reads().size();
        for (size_t i = before; i < seen; ++i)
            if (files->reads()[i] != clip("003") && files->reads()[i].rfind("/Audio/Duckies/", 0) == 0)
                heard.push_back({files->reads()[i], show->mStateTime});
        while (show->mStateTime < 8.0f) {
            frames(1, kDt);
            for (; seen < files->reads().size(); ++seen)
                if (files->reads()[seen].rfind("/Audio/Duckies/", 0) == 0)
                    heard.push_back({files->reads()[seen], show->mStateTime});
        }

        std::vector<Heard> expected;
        if (pack == 0) {
            expected = {{clip("019"), 2.0f}};
        } else if (pack == 1) {
            const float open = show->mCurtain->getAnimation("curtainopen")->getDuration();
            const float close = show->mCurtain->getAnimation("curtainclose")->getDuration();
            const float loop = show->mCurtain->getAnimation("roll_in")->getDuration();
            // The roll-in sounds as it starts and at each turn of its loop
            // until it stops at 1.5 s (a flip-book without pictures has no
            // length and never turns).
            expected.push_back({clip("006"), 0.0f});
            for (float turn = loop; loop > 0.0f && turn < 1.5f - kDt; turn += loop)
                expected.push_back({clip("006"), turn});
            expected.push_back({clip("007"), 3.5f});
            expected.push_back({clip("008"), open + 5.15f});
            expected.push_back({clip("019"), 6.0f});
            expected.push_back({clip("007"), open + 5.15f + close});
        } else if (pack == 2) {
            const float open = show->mBoxTop->getAnimation("open")->getDuration();
            const float move = show->mBoxTop->getAnimation("move")->getDuration();
            expected = {{clip("011"), 3.5f},
                        {clip("012"), open + 5.5f},
                        {clip("019"), 6.0f},
                        {clip("013"), open + 5.5f + move}};
        } else {
            expected = {{clip("019"), 3.0f}};
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Heard& a, const Heard& b) { return a.at < b.at; });
        std::string all;
        for (const Heard& h : heard)
            all += h.clip.substr(h.clip.size() - 7, 3) + "@" + std::to_string(h.at) + " ";
        ASSERT_EQ(heard.size(), expected.size()) << "pack " << pack << ": " << all;
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].clip, expected[i].clip) << "pack " << pack << ", clip " << i;
            EXPECT_NEAR(heard[i].at, expected[i].at, 1.5f * kDt) << "pack " << pack << ", " << heard[i].clip;
        }
    }
}

TEST_F(Screen_MysteryShowTest, ACoveredShowIsFrozen)
{
    Screen_MysteryShow* show = openShow(0);
    ASSERT_NE(show, nullptr);
    frames(30, kDt);
    tap(show);
    const float stateTime = show->mStateTime;
    const float skipTimer = show->mSkipTimer;
    const auto state = show->mState;
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_Dialogue);
    Torvane::ScreenManager::commitScreenChanges();
    frames(600, kDt);
    EXPECT_EQ(show->mStateTime, stateTime);
    EXPECT_EQ(show->mSkipTimer, skipTimer);
    EXPECT_EQ(show->mState, state);
    EXPECT_EQ(curtain()->exits, 0);
}

TEST_F(Screen_MysteryShowTest, ASecondTapWhileThePromptShowsSkipsOnce)
{
    Screen_MysteryShow* show = openShow(2);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_HideAds), 1);
    Torvane::Widget* prompt = show->mWidgetMgr->getWidget(Screen_MysteryShow::W_SKIP_PROMPT);
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->mVisible);

    tap(show);
    EXPECT_TRUE(prompt->mVisible);
    frames(130, kDt);
    EXPECT_FALSE(prompt->mVisible) << "the prompt goes after two seconds";
    EXPECT_EQ(skips(), 0);

    tap(show);
    frames(10, kDt);
    EXPECT_EQ(skips(), 0) << "the first tap after the prompt shows it again";
    tap(show);
    tap(show);
    frames(60 * 12, kDt);
    EXPECT_EQ(skips(), 1);
    EXPECT_EQ(bus->last(Rururuvo::MID_LogAnalyticsEvent)->mProperties.getValueForKey("MysteryCinematicSkipped")->asInt(),
              4);
    EXPECT_EQ(curtain()->exits, 1) << "neither a third tap nor the act's end asks again";
    EXPECT_EQ(show->mState, Screen_MysteryShow::MDAS_BOX_INTRO) << "the show plays on under the opening curtain";
}

TEST_F(Screen_MysteryShowTest, APromptThatRanOutOnExactlyZeroIsShownAgainByTheNextTap)
{
    Screen_MysteryShow* show = openShow(2);
    ASSERT_NE(show, nullptr);
    Torvane::Widget* prompt = show->mWidgetMgr->getWidget(Screen_MysteryShow::W_SKIP_PROMPT);
    ASSERT_NE(prompt, nullptr);
    tap(show);
    frames(4, 0.5f); // 2.0 less four halves is exactly 0
    EXPECT_FALSE(prompt->mVisible);
    tap(show);
    EXPECT_TRUE(prompt->mVisible);
    EXPECT_EQ(skips(), 0);
    EXPECT_FALSE(show->mExiting);
}

TEST_F(Screen_MysteryShowTest, WithoutItsLayoutTheShowOpensTheCurtainAtOnce)
{
    files->add("/Data/SN_MysteryShow.xml", "<Widgets><Widget");
    Screen_MysteryShow* show = openShow(0);
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->mExiting);
    frames(1, kDt);
    EXPECT_EQ(curtain()->exits, 1);
    EXPECT_EQ(show->mState, Screen_MysteryShow::MDAS_NONE);
}

TEST_F(Screen_MysteryShowTest, WithoutTheCurtainBelowTheShowLeaves)
{
    ScreensTest::screenMakers()[Rururuvo::ST_MysteryShow] = [] { return new Screen_MysteryShow(); };
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest);
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_MysteryShow);
    Torvane::ScreenManager::commitScreenChanges();
    frames(3, kDt);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_WaterTest}));
}

} // namespace
