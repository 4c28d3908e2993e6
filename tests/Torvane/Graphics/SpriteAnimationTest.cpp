/*
 * Tests sprite animations from XML to playback: frames are built by looking up images in a texture
 * atlas, then play, update, pause and stop move a time that selects the frame. The build helper
 * parses an element, loads it with a counting callback and returns the animation. update returns
 * an event code, compared here as a number: 0 for nothing, 4 for the end of a one-shot run, 8 for
 * a wrap or reversal, 32 for a marker. The texture manager and the logger's severity are shared
 * between tests, so the fixture resets one and restores the other.
 */
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XML/XML.h"
#include "TextureTestSupport.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The atlas description lives in memory and its page is absent, so frames
// are built without ever uploading pixels: no GL context is needed.
namespace {

using Torvane::Color;
using Torvane::Rect;
using Torvane::SharedPtr;
using Torvane::SpriteAnimation;
using Torvane::TextureManager;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;

// Ten 16 x 8 images lie side by side in the top row of a 256 x 64 page, and shifted.png alone has
// an offset. The sizes, offsets and texture coordinates expected below are worked out from these
// numbers.
const char* const kAtlas = R"(<ImageList imgSize="256 64" file="/Sprites/test_atlas.png" textureBasePath="/Sprites/test/">
  <Image name="f0.png" rect="0 0 16 8" offset="0 0"/>
  <Image name="f1.png" rect="16 0 16 8" offset="0 0"/>
  <Image name="f2.png" rect="32 0 16 8" offset="0 0"/>
  <Image name="f3.png" rect="48 0 16 8" offset="0 0"/>
  <Image name="f4.png" rect="64 0 16 8" offset="0 0"/>
  <Image name="f5.png" rect="80 0 16 8" offset="0 0"/>
  <Image name="f6.png" rect="96 0 16 8" offset="0 0"/>
  <Image name="f7.png" rect="112 0 16 8" offset="0 0"/>
  <Image name="f8.png" rect="128 0 16 8" offset="0 0"/>
  <Image name="f9.png" rect="144 0 16 8" offset="0 0"/>
  <Image name="shifted.png" rect="0 32 32 16" offset="2 -3"/>
</ImageList>)";

// Counts load reports and remembers which animation sent the last one. The callback it hands out
// holds a plain pointer to this object, so the counter has to outlive the loading.
struct LoadCounter {
    int calls = 0;
    SpriteAnimation* animation = nullptr;
    void onLoaded(void* data)
    {
        ++calls;
        animation = static_cast<SpriteAnimation::LoadedCallbackParameters*>(data)->animation;
    }
    SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<LoadCounter>>(
            new Torvane::MemberCallback<LoadCounter>(this, &LoadCounter::onLoaded)));
    }
};

// Names run from f0.png upwards; the atlas stops at f9.png, so a count above 10 would ask for
// unknown images.
std::string frames(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<Frame name=\"f" + std::to_string(i) + ".png\"/>";
    return text;
}

// Fixes the name, loop count 3, base path and atlas. The fps and playbackMode attributes come from
// the caller, so a test can leave them out or give bad values.
std::string animationElement(const std::string& attributes, const std::string& body)
{
    return "<Animation name=\"walk\" loopCount=\"3\" textureBasePath=\"/Sprites/test/\" "
           "atlas=\"/Sprites/test_atlas.xml\" " +
           attributes + ">" + body + "</Animation>";
}

class SpriteAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextureManager::reset();
        files.add("/Sprites/test_atlas.xml", kAtlas);
        // The absent atlas page is reported on every build; keep it quiet.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TextureManager::reset();
    }

    SharedPtr<SpriteAnimation> build(const std::string& element, LoadCounter& counter)
    {
        std::string text = element;
        xmlDoc* doc = nullptr;
        xmlNode* root = Torvane::XML::loadDocMemory(&text[0], text.size(), "Animation", doc);
        // ASSERT cannot be used here because it returns without a value; instead a null root skips
        // loading and an empty animation comes back.
        EXPECT_NE(root, nullptr) << element;
        SharedPtr<SpriteAnimation> animation(new SpriteAnimation());
        if (root)
            animation->loadFromXML(root, counter.callback());
        // The tree is freed before the tests use the animation, so the animation must not keep
        // pointers into it.
        if (doc)
            xmlFreeDoc(doc);
        return animation;
    }

    SharedPtr<SpriteAnimation> build(const std::string& element)
    {
        // The counter dies with this call, so the load must have reported by then; the check for
        // exactly one report covers that too.
        LoadCounter counter;
        SharedPtr<SpriteAnimation> animation = build(element, counter);
        EXPECT_EQ(counter.calls, 1);
        return animation;
    }

    // Ten frames at 20 fps: half a second.
    SharedPtr<SpriteAnimation> tenFrames(const char* mode)
    {
        return build(animationElement(std::string("fps=\"20\" playbackMode=\"") + mode + "\"", frames(10)));
    }

    // Runs a step and returns the stderr text it logged at ERROR.
    template <typename F>
    std::string errorsOf(F step)
    {
        // Lets ERROR lines through for this step, then returns to FATAL, the level chosen in
        // SetUp. Reports about the absent atlas page may be in the text too, so callers search for
        // a word instead of comparing the whole.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        step();
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        return log;
    }

    TestSupport::MemoryFileHandler files;
    // Read when the fixture is constructed, before SetUp changes the level, so it holds the value
    // to restore.
    int32_t mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
};

TEST_F(SpriteAnimationTest, BuildsFramesFromTheAtlasAndReportsOnce)
{
    LoadCounter counter;
    SharedPtr<SpriteAnimation> animation = build(animationElement("fps=\"20\" playbackMode=\"loop\"", frames(10)), counter);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.animation, animation.get());
    EXPECT_EQ(animation->getName(), "walk");
    ASSERT_EQ(animation->getFrames().size(), 10u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    EXPECT_EQ(animation->getLoopCount(), 3);
    EXPECT_EQ(animation->getLoopsLeft(), 3);
    EXPECT_FALSE(animation->isPlaying());
    ASSERT_TRUE(animation->getAtlasTexture());
    EXPECT_EQ(animation->getAtlasTexture()->getFileName(), "/Sprites/test_atlas.png");
    const SpriteAnimation::AnimationFrame& third = animation->getFrames()[2];
    // The texture is registered under base path plus frame name, and the frame shares that object
    // instead of holding a second one.
    EXPECT_EQ(third.texture.get(), TextureManager::getManager()->mTextures.at("/Sprites/test/f2.png").get());
    EXPECT_EQ(third.size, Vector2(16, 8));
    EXPECT_EQ(third.color, Color::White);
    EXPECT_EQ(animation->getFrameSize(), Vector2(16, 8));
}

TEST_F(SpriteAnimationTest, FrameAttributesAndAtlasImageData)
{
    // Loaded first so that the rotated flag can be set on the image.
    TextureManager::getManager()->loadTextureAtlas("/Sprites/test_atlas.xml", SharedPtr<Torvane::Callback>());
    // Sets the flag on the registered texture; the build below finds the same texture again, so
    // f[2] sees the flag.
    TextureManager::getManager()->mTextures.at("/Sprites/test/f1.png")->flags_ |= Torvane::TF_ROTATED;

    SharedPtr<SpriteAnimation> animation = build(animationElement(
        "fps=\"10\" playbackMode=\"once\"",
        R"(<Frame name="shifted.png" offset="1 1" scale="2 0.5" angleDeg="90" angleRad="3" color="200 100 50" alphaPercent="0.5"/>
           <Frame name="f0.png" angleRad="0.25" color="10 20 30" alphaPercent="4"/>
           <Frame name="f1.png"/>
           <Image name="f2.png"/>)"));
    const std::vector<SpriteAnimation::AnimationFrame>& f = animation->getFrames();
    ASSERT_EQ(f.size(), 3u) << "only Frame children count";

    // (1, 1) from the frame plus (2, -3) from the atlas. The size is 32 x 16 times (2, 0.5) = 64 x
    // 8, and alpha 255 * 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(f[0].offset, Vector2(3, -2)) << "the atlas offset is added";
    EXPECT_EQ(f[0].size, Vector2(64, 8)) << "content size times scale";
    EXPECT_NEAR(f[0].angle, kPi / 2, 1e-6f) << "degrees win over radians";
    EXPECT_EQ(f[0].color, Color(100, 50, 25, 127)) << "alphaPercent scales every channel";

    EXPECT_EQ(f[1].offset, Vector2(0, 0));
    EXPECT_FLOAT_EQ(f[1].angle, 0.25f);
    EXPECT_EQ(f[1].color, Color(40, 80, 120, 255)) << "scaled channels are limited to 255";

    EXPECT_NEAR(f[2].angle, kPi / 2, 1e-6f) << "a rotated image turns its frame a quarter";
}

TEST_F(SpriteAnimationTest, RepeatedFramesLengthenTheAnimation)
{
    SharedPtr<SpriteAnimation> animation = build(animationElement(
        "fps=\"10\" playbackMode=\"loop\"", R"(<Frame name="f0.png" repeat="2"/><Frame name="f1.png"/>)"));
    const std::vector<SpriteAnimation::AnimationFrame>& f = animation->getFrames();
    // The repeat attribute counts extra copies: 2 gives f0 three times, then comes f1, so 4 frames
    // at 10 fps last 0.4 s.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(f[0].texture.get(), f[2].texture.get());
    EXPECT_NE(f[2].texture.get(), f[3].texture.get());

    std::string log;
    SharedPtr<SpriteAnimation> huge;
    log = errorsOf([&] {
        huge = build(animationElement("fps=\"10\" playbackMode=\"loop\"", R"(<Frame name="f0.png" repeat="2000000000"/>)"));
    });
    // The frame itself plus 1000 repeats, the limit; exceeding it is also logged.
    EXPECT_EQ(huge->getFrames().size(), 1001u) << "a file cannot make us allocate without bound";
    EXPECT_NE(log.find("repeat"), std::string::npos);
}

TEST_F(SpriteAnimationTest, PlaybackWordsIgnoreCase)
{
    const struct {
        const char* word;
        SpriteAnimation::PlaybackMode mode;
    } cases[] = {
        {"loop", SpriteAnimation::PM_LOOP},         {"LOOPS", SpriteAnimation::PM_LOOP},
        {"Loop", SpriteAnimation::PM_LOOP},         {"pinpong", SpriteAnimation::PM_PINGPONG},
        {"PingPongs", SpriteAnimation::PM_PINGPONG}, {"pingpong", SpriteAnimation::PM_PINGPONG},
        {"PINGPONG", SpriteAnimation::PM_PINGPONG}, {"once", SpriteAnimation::PM_ONCE},
        {"bounce", SpriteAnimation::PM_ONCE},       {"", SpriteAnimation::PM_ONCE},
    };
    // Spelling is treated loosely: a trailing s and the form pinpong are accepted, and an unknown
    // word such as bounce falls back to PM_ONCE.
    for (const auto& c : cases) {
        SharedPtr<SpriteAnimation> animation =
            build(animationElement(std::string("fps=\"5\" playbackMode=\"") + c.word + "\"", frames(1)));
        EXPECT_EQ(animation->mPlaybackMode, c.mode) << c.word;
    }
}

// One update call and the state expected after it: dt goes in, event is the return value, and
// time, frame and direction (1 forwards, -1 backwards) are read back.
struct Step {
    float dt;
    int event;
    float time;
    int frame;
    int direction;
};

TEST_F(SpriteAnimationTest, StepsWrapReverseAndEndByMode)
{
    const struct {
        const char* what;
        const char* mode;
        float start;
        std::vector<Step> steps;
    } cases[] = {
        {"loop wraps past the end", "loop", 0.0f, {{0.6f, 8, 0.1f, 2, 1}, {0.2f, 0, 0.3f, 6, 1}}},
        {"loop wraps exactly at the end", "loop", 0.4f, {{0.1f, 8, 0.0f, 0, 1}}},
        {"once reports its end once", "once", 0.3f, {{0.25f, 4, 0.5f, 9, 1}, {0.1f, 0, 0.5f, 9, 1}}},
        {"ping-pong reverses at both ends",
         "pingpong",
         0.45f,
         {{0.1f, 8, 0.4f, 8, -1}, {0.3f, 0, 0.1f, 2, -1}, {0.15f, 8, 0.1f, 2, 1}, {0.1f, 0, 0.2f, 4, 1}}},
        // A step of 0 does not move, so it cannot reach the start.
        {"once, zero step at the start", "once", 0.0f, {{0.0f, 0, 0.0f, 0, 1}, {0.1f, 0, 0.1f, 2, 1}}},
        {"loop, zero step at the start", "loop", 0.0f, {{0.0f, 0, 0.0f, 0, 1}, {0.0f, 0, 0.0f, 0, 1}}},
    };
    // At 20 fps the frame is time * 20 cut to a whole number and held at 9. Loop: 0 + 0.6 passes
    // 0.5 and wraps to 0.1, frame 2. Once: 0.3 + 0.25 stops at 0.5 on frame 9, with event 4 for
    // the first arrival alone. Ping-pong lands twice the overshoot away from the end it passed:
    // 0.45 + 0.1 is 0.05 too far and gives 0.4, and 0.1 - 0.15 gives 0.1 on the way up again.
    for (const auto& c : cases) {
        SharedPtr<SpriteAnimation> animation = tenFrames(c.mode);
        animation->play(c.start);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            int marker = -1;
            EXPECT_EQ(animation->update(s.dt, marker), s.event) << c.what << " step " << i;
            EXPECT_NEAR(animation->getTime(), s.time, 1e-5f) << c.what << " step " << i;
            EXPECT_EQ(animation->getCurrentFrame(), s.frame) << c.what << " step " << i;
            EXPECT_EQ(animation->getDirection(), s.direction) << c.what << " step " << i;
            // update leaves the marker argument alone when it has no marker to report, so the -1
            // must survive.
            EXPECT_EQ(marker, -1) << c.what;
        }
    }
}

TEST_F(SpriteAnimationTest, NothingAdvancesWhenPausedOrFrozen)
{
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    int marker = -1;
    EXPECT_EQ(animation->update(0.2f, marker), 0) << "not playing yet";
    EXPECT_EQ(animation->getTime(), 0.0f);

    animation->play(0.2f);
    animation->pause();
    EXPECT_EQ(animation->update(0.1f, marker), 0);
    animation->play();
    EXPECT_EQ(animation->update(0.1f, marker), 0);
    EXPECT_NEAR(animation->getTime(), 0.3f, 1e-6f) << "play() resumes where it was";

    // Speed multiplies the step: at 0 the time stays and no event comes, and at 2 a step of 0.05
    // moves the time from 0.3 to 0.4.
    animation->mSpeed = 0.0f;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(animation->update(0.1f, marker), 0);
    EXPECT_NEAR(animation->getTime(), 0.3f, 1e-6f);
    animation->mSpeed = 2.0f;
    animation->update(0.05f, marker);
    EXPECT_NEAR(animation->getTime(), 0.4f, 1e-6f);

    animation->stop();
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(animation->getTime(), 0.0f);
    EXPECT_EQ(animation->getCurrentFrame(), 0);
}

TEST_F(SpriteAnimationTest, MarkersReportOnePerStep)
{
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    animation->addMarkerEvent(0.2f, 7);
    // 0.45 + 0.3 = 0.75 wraps to 0.25 and so passes 0.2 after the wrap. Playing from 0.45 had
    // skipped that marker, so the wrap must make it due again.
    animation->play(0.45f);
    int marker = -1;
    EXPECT_EQ(animation->update(0.3f, marker), 32) << "the marker replaces the loop event";
    EXPECT_EQ(marker, 7);
    EXPECT_NEAR(animation->getTime(), 0.25f, 1e-5f);

    animation->addMarkerEvent(0.1f, 1);
    // Takes the place of marker 7 at the same time 0.2: the steps below report 1 and 2 and then
    // nothing.
    animation->addMarkerEvent(0.2f, 2);
    animation->play(0.0f);
    const struct {
        float dt;
        int event;
        int marker;
    } steps[] = {{0.25f, 32, 1}, {0.01f, 32, 2}, {0.01f, 0, -1}};
    // The first step goes to 0.25 and passes both markers, but a call can return one; the other
    // waits for the next step, even though that moves just 0.01.
    for (const auto& s : steps) {
        marker = -1;
        EXPECT_EQ(animation->update(s.dt, marker), s.event);
        EXPECT_EQ(marker, s.marker);
    }

    animation->play(0.15f);
    marker = -1;
    EXPECT_EQ(animation->update(0.1f, marker), 32);
    EXPECT_EQ(marker, 2) << "play(t) skips markers before t";
}

TEST_F(SpriteAnimationTest, PingPongMarkersAreNotRewoundAtReversals)
{
    SharedPtr<SpriteAnimation> animation = tenFrames("pingpong");
    animation->addMarkerEvent(0.1f, 5);
    animation->play(0.0f);
    int reported = 0;
    // 40 steps of 0.05 s make 2 s, and there and back takes 1 s. Unlike a loop's wrap, a reversal
    // does not make markers due again.
    for (int i = 0; i < 40; ++i) {
        int marker = -1;
        if (animation->update(0.05f, marker) == 32) {
            EXPECT_EQ(marker, 5);
            ++reported;
        }
    }
    EXPECT_EQ(reported, 1) << "two full back-and-forth runs pass the marker four times";

    animation->stop();
    animation->play();
    int marker = -1;
    animation->update(0.05f, marker);
    EXPECT_EQ(animation->update(0.06f, marker), 32) << "stop rewinds the markers";
}

TEST_F(SpriteAnimationTest, PlayAtATimePicksTheFrameOfANearlyWholeNumber)
{
    SharedPtr<SpriteAnimation> animation = tenFrames("loop");
    const struct {
        float t;
        int frame;
    } cases[] = {{0.0f, 0}, {0.0999f, 1}, {0.09999f, 2}, {0.1f, 2}, {0.126f, 2}, {0.45f, 9}, {0.7f, 9}, {-1.0f, 0}};
    // The frame is t * 20 with a small tolerance upwards: 0.0999 gives 1.998 and stays on 1, while
    // 0.09999 gives 1.9998 and counts as 2. 0.126 gives 2.52 and is not rounded up. Frames are
    // limited to 0 to 9, but getTime returns t itself, even 0.7 or -1.
    for (const auto& c : cases) {
        animation->play(c.t);
        EXPECT_EQ(animation->getCurrentFrame(), c.frame) << c.t;
        EXPECT_EQ(animation->getTime(), c.t);
    }

    animation->play(0.1f, SpriteAnimation::PM_PINGPONG, 4);
    EXPECT_EQ(animation->mPlaybackMode, SpriteAnimation::PM_PINGPONG);
    EXPECT_EQ(animation->getLoopsLeft(), 4);
    animation->stop();
    EXPECT_EQ(animation->getLoopsLeft(), 3) << "stop restores the file's loop count";
}

TEST_F(SpriteAnimationTest, AnimationsWithoutDurationStayOnTheirFirstFrame)
{
    const struct {
        const char* what;
        std::string attributes;
        std::string mode;
    } cases[] = {
        {"fps 0", "fps=\"0\" playbackMode=\"loop\"", "loop"},
        {"no fps", "playbackMode=\"pingpong\"", "pingpong"},
        {"negative fps", "fps=\"-3\" playbackMode=\"loop\"", "loop"},
        {"unreadable fps", "fps=\"fast\" playbackMode=\"once\"", "once"},
    };
    // Without a usable fps the frames are still built but the duration is 0. Any step would pass
    // the end of such an animation, so update must hold it still instead of wrapping or reversing.
    for (const auto& c : cases) {
        SharedPtr<SpriteAnimation> animation;
        const std::string log = errorsOf([&] { animation = build(animationElement(c.attributes, frames(4))); });
        EXPECT_NE(log.find("fps"), std::string::npos) << c.what;
        ASSERT_EQ(animation->getFrames().size(), 4u) << c.what;
        EXPECT_EQ(animation->getDuration(), 0.0f) << c.what;
        animation->play(0.3f);
        EXPECT_EQ(animation->getCurrentFrame(), 0) << c.what;
        for (int i = 0; i < 5; ++i) {
            int marker = -1;
            EXPECT_EQ(animation->update(0.1f, marker), 0) << c.what << ": no endless loop events";
            EXPECT_EQ(animation->getCurrentFrame(), 0) << c.what;
        }
    }

    SharedPtr<Torvane::Texture> still(new Torvane::Texture("/Textures/still.png", Torvane::TT_TEXTURE_2D));
    // Built from a texture without XML: the last vector is the frame size, and with a duration of
    // 0 the looping mode must not produce events.
    SpriteAnimation animation("still", still, Vector2(9, 9), Vector2(9, 9), Vector2(4, 6));
    EXPECT_EQ(animation.getName(), "still");
    EXPECT_EQ(animation.getAtlasTexture().get(), still.get());
    EXPECT_EQ(animation.getFrameSize(), Vector2(4, 6));
    EXPECT_EQ(animation.getDuration(), 0.0f);
    EXPECT_EQ(animation.mPlaybackMode, SpriteAnimation::PM_LOOP);
    animation.play(0.0f);
    for (int i = 0; i < 3; ++i) {
        int marker = -1;
        EXPECT_EQ(animation.update(0.1f, marker), 0);
        EXPECT_EQ(animation.getCurrentFrame(), 0);
    }
}

TEST_F(SpriteAnimationTest, BrokenContentStillAnswersOnce)
{
    const struct {
        const char* what;
        std::string element;
        size_t frames;
        const char* logged;
    } cases[] = {
        {"unknown frame image", animationElement("fps=\"10\" playbackMode=\"loop\"",
                                                 R"(<Frame name="f0.png"/><Frame name="nope.png"/><Frame name="f1.png"/>)"),
         2, "nope.png"},
        {"frame without a name", animationElement("fps=\"10\" playbackMode=\"loop\"", R"(<Frame/><Frame name="f1.png"/>)"),
         1, "without a name"},
        {"missing atlas file",
         R"(<Animation name="a" playbackMode="loop" fps="10" loopCount="0" textureBasePath="/Sprites/test/" atlas="/Sprites/none.xml"><Frame name="f0.png"/></Animation>)",
         0, "none.xml"},
        {"no atlas attribute",
         R"(<Animation name="a" playbackMode="loop" fps="10" loopCount="0" textureBasePath="/Sprites/test/"><Frame name="f0.png"/></Animation>)",
         0, "atlas"},
    };
    // A bad frame is skipped and its neighbours stay; without an atlas no frame is left. The
    // callback must still come once, or a caller waiting for the load would not learn that it is
    // over.
    for (const auto& c : cases) {
        LoadCounter counter;
        SharedPtr<SpriteAnimation> animation;
        const std::string log = errorsOf([&] { animation = build(c.element, counter); });
        EXPECT_EQ(counter.calls, 1) << c.what;
        EXPECT_EQ(animation->getFrames().size(), c.frames) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        // Two of these animations have no frames, so play and update must cope with an empty list.
        animation->play(0.0f);
        int marker = -1;
        animation->update(0.3f, marker);
        EXPECT_EQ(TextureManager::getManager()->mTextures.count("/Sprites/test/nope.png"), 0u)
            << "an unknown name is not turned into a file load";
    }
}

TEST_F(SpriteAnimationTest, ProjectionScalesRotatesAndMirrorsOnlyTheAngle)
{
    SharedPtr<SpriteAnimation> animation = build(animationElement(
        "fps=\"10\" playbackMode=\"loop\"", R"(<Frame name="f0.png" offset="2 3" angleRad="0.5" scale="0.5 1"/>)"));
    animation->play(0.0f);
    for (bool flip : {false, true}) {
        Vector2 position(-1, -1), size(-1, -1);
        float angle = -1.0f;
        Rect uv;
        // The frame offset (2, 3) is scaled by 2 to (4, 6), turned by 90 degrees to (-6, 4) and
        // added to (10, 20), which gives (4, 24). The size is 16 x 8 times (0.5, 1) times 2 = 16 x
        // 16. The flip changes the sign of the frame's own angle 0.5 and leaves position and size
        // alone.
        animation->projectCurrentFrame(Vector2(10, 20), kPi / 2, Vector2(2, 2), position, angle, size, uv, flip);
        EXPECT_NEAR(position.x, 4.0f, 1e-4f) << flip;
        EXPECT_NEAR(position.y, 24.0f, 1e-4f) << flip;
        EXPECT_NEAR(angle, flip ? kPi / 2 - 0.5f : kPi / 2 + 0.5f, 1e-6f);
        EXPECT_EQ(size, Vector2(16, 16));
        EXPECT_NEAR(uv.position.x, 0.0f, 1e-6f);
        EXPECT_NEAR(uv.size.x, 16.0f / 256.0f, 1e-6f);
        EXPECT_NEAR(uv.size.y, 8.0f / 64.0f, 1e-6f);
    }

    SpriteAnimation empty;
    Vector2 untouched(7, 7), size(7, 7);
    float angle = 7.0f;
    Rect uv;
    // With no frame to project, the position passed in keeps its value, so a caller has to give it
    // a usable one beforehand.
    empty.projectCurrentFrame(Vector2(1, 1), 1.0f, Vector2(1, 1), untouched, angle, size, uv, false);
    EXPECT_EQ(untouched, Vector2(7, 7));
    EXPECT_EQ(empty.getFrameSize(), Vector2(0, 0));
    EXPECT_EQ(empty.getName(), "NO_NAME");
}

} // namespace
