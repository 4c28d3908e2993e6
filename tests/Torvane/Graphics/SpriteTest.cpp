/*
 * Checks how a Sprite loads its animations, plays them, reports events and emits quads. Files come
 * from the fixture's memory handler, and a Recorder turns the load and event callbacks into plain
 * data that a test can compare. Drawing goes into a local SpriteBatch that is started but not
 * flushed, so its draw actions can be inspected: onlyQuad rebuilds centre, size, colour and
 * texture coordinates from the vertices. Time moves when a test calls update, which makes the
 * event sequences exact.
 */
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "SceneGraph/Node.h"
#include "TextureTestSupport.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Sprite files and their atlas description come from memory; the atlas page
// is absent, so nothing is uploaded and no GL context is needed.
namespace {

using Torvane::Color;
using Torvane::PositionTextureColorVert;
using Torvane::SharedPtr;
using Torvane::Sprite;
using Torvane::SpriteAnimation;
using Torvane::SpriteBatch;
using Torvane::TextureManager;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;

// A rect gives x, y, width and height in page pixels, so a.png is 8 x 4 and ends at uv (8/64,
// 4/64). Only b.png has a non-zero offset, which lets a test tell an atlas offset from one set on
// a frame.
const char* const kAtlas = R"(<ImageList imgSize="64 64" file="/Sprites/hero_atlas.png" textureBasePath="/Sprites/hero/">
  <Image name="a.png" rect="0 0 8 4" offset="0 0"/>
  <Image name="b.png" rect="8 0 8 4" offset="1 2"/>
  <Image name="c.png" rect="16 0 4 4" offset="0 0"/>
</ImageList>)";

// The tests rely on its oddities: a foreign element between animations, a mode spelled PingPongs
// that has to load as ping-pong, a half-transparent frame in jump and a frame offset in spin. All
// three animations share one atlas, so its reads can be counted.
const char* const kSprite = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="idle" playbackMode="loop" fps="4" loopCount="-1" textureBasePath="/Sprites/hero/" atlas="/Sprites/hero_atlas.xml">
    <Frame name="a.png"/><Frame name="b.png"/>
  </Animation>
  <Note text="ignored"/>
  <Animation name="jump" playbackMode="once" fps="2" loopCount="0" textureBasePath="/Sprites/hero/" atlas="/Sprites/hero_atlas.xml">
    <Frame name="c.png" color="255 255 255" alphaPercent="0.5"/><Frame name="a.png"/>
  </Animation>
  <Animation name="spin" playbackMode="PingPongs" fps="10" loopCount="2" textureBasePath="/Sprites/hero/" atlas="/Sprites/hero_atlas.xml">
    <Frame name="a.png" offset="3 0"/><Frame name="b.png"/><Frame name="c.png"/>
  </Animation>
</Sprite>)";

// Copy of one event callback's parameters. The animation is a raw pointer that keeps nothing
// alive, so it serves for identity checks while the animation still exists. The tests expect
// marker to be -1 for events that are not markers.
struct Event {
    Sprite* sprite;
    SpriteAnimation* animation;
    // Plain code as the sprite sends it; the tests expect 1 for a start, 4 for the end of a once
    // animation, 8 for a loop and 32 for a marker.
    int event;
    int marker;
};

// Stores what both kinds of callback deliver. The callbacks it hands out carry its raw address, so
// a Recorder has to outlive the loads and updates that may call it.
struct Recorder {
    int loads = 0;
    size_t animationsAtLoad = 0;
    Sprite* loaded = nullptr;
    std::vector<Event> events;

    void onLoaded(void* data)
    {
        ++loads;
        loaded = static_cast<Sprite::LoadedCallbackParameters*>(data)->sprite;
        // Counted inside the callback, so an answer given before the last animation was added
        // shows up as a smaller number, even if the rest arrives later.
        animationsAtLoad = loaded->getAnimations().size();
    }
    void onEvent(void* data)
    {
        auto* p = static_cast<Sprite::AnimationEventCallbackParameters*>(data);
        events.push_back(Event{p->sprite, p->animation.get(), p->event, p->marker});
    }
    SharedPtr<Torvane::Callback> loadCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<Recorder>>(
            new Torvane::MemberCallback<Recorder>(this, &Recorder::onLoaded)));
    }
    SharedPtr<Torvane::Callback> eventCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<Recorder>>(
            new Torvane::MemberCallback<Recorder>(this, &Recorder::onEvent)));
    }
};

// The one quad of a batch: centre, size (axis-aligned), colour and texture.
struct Quad {
    int layer = 0;
    uint32_t texture = 0;
    Vector2 centre;
    Vector2 extent;
    Color color;
    Vector2 uvMin;
    Vector2 uvMax;
};

// Fills quad from the draw actions and returns true when there is exactly one. Of the six
// vertices, 1 and 4 are taken as opposite corners: (7, 18) and (13, 22) give centre (10, 20) and
// size (6, 4). The size holds for quarter turns but not for angles in between. With no action quad
// keeps its defaults; with several, the last one read wins.
bool onlyQuad(const SpriteBatch& batch, Quad& quad)
{
    int actions = 0;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second) {
            ++actions;
            if (action->verts.size() != 6)
                return false;
            const PositionTextureColorVert& a = action->verts[1];
            const PositionTextureColorVert& b = action->verts[4];
            quad.layer = layer.first;
            quad.texture = action->textureName;
            quad.centre = (a.position + b.position) / 2.0f;
            quad.extent = Vector2(std::fabs(a.position.x - b.position.x), std::fabs(a.position.y - b.position.y));
            quad.color = a.color;
            quad.uvMin = Vector2(std::fmin(a.uv.x, b.uv.x), std::fmin(a.uv.y, b.uv.y));
            quad.uvMax = Vector2(std::fmax(a.uv.x, b.uv.x), std::fmax(a.uv.y, b.uv.y));
        }
    }
    return actions == 1;
}

void expectNear(const Vector2& actual, const Vector2& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Serves the hero files from memory and resets the shared texture manager before and after a test,
// so that its state does not carry over. Logging is cut to fatal messages meanwhile.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextureManager::reset();
        files.add("/Sprites/hero_atlas.xml", kAtlas);
        files.add("/Sprites/hero.xml", kSprite);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TextureManager::reset();
    }

    Sprite* loadHero(Sprite& sprite)
    {
        sprite.loadFromXML("/Sprites/hero.xml", recorder.loadCallback());
        sprite.mEventCallback = recorder.eventCallback();
        return &sprite;
    }

    // Draws into a fresh batch and returns its single quad. EXPECT is used because a fatal ASSERT
    // cannot sit in a function that returns a value; after a failure the quad may hold defaults.
    Quad draw(Sprite& sprite)
    {
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        sprite.draw(&batch);
        Quad quad;
        EXPECT_TRUE(onlyQuad(batch, quad));
        return quad;
    }

    static size_t drawCount(Sprite& sprite)
    {
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        sprite.draw(&batch);
        size_t count = 0;
        for (const auto& layer : batch.getDrawActions())
            count += layer.second.size();
        return count;
    }

    TestSupport::MemoryFileHandler files;
    Recorder recorder;
    // Initialised when the fixture is constructed, before SetUp changes the level, so it holds the
    // value TearDown has to restore.
    int32_t mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
};

TEST_F(SpriteTest, LoadingASpriteFileAnswersOnceAfterTheLastAnimation)
{
    Sprite sprite("hero", Vector2(1, 2), 0.5f, Vector2(3, 3), 9);
    loadHero(sprite);
    EXPECT_EQ(recorder.loads, 1);
    EXPECT_EQ(recorder.loaded, &sprite);
    EXPECT_EQ(recorder.animationsAtLoad, 3u);
    EXPECT_EQ(files.readsOf("/Sprites/hero_atlas.xml"), 1) << "one atlas read for all animations";

    EXPECT_EQ(sprite.getLocalPosition(), Vector2(1, 2));
    EXPECT_EQ(sprite.getLocalScale(), Vector2(3, 3));
    EXPECT_EQ(sprite.getLocalAngle(), 0.5f);
    EXPECT_EQ(sprite.getId(), 9);
    EXPECT_EQ(sprite.getLayer(), 0);

    SharedPtr<SpriteAnimation> idle = sprite.getAnimation("idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(sprite.getCurrentAnimation(), idle) << "the first animation read becomes current";
    EXPECT_FALSE(idle->isPlaying());
    EXPECT_EQ(sprite.getAnimation("spin")->mPlaybackMode, SpriteAnimation::PM_PINGPONG);
    EXPECT_EQ(sprite.getAnimation("jump")->getFrames().size(), 2u);
    EXPECT_FALSE(sprite.getAnimation("Note"));

    // A full second covers two loops of idle (two frames at 4 fps), so a sprite that had started
    // by itself would report loop events here.
    sprite.update(1.0f);
    EXPECT_TRUE(recorder.events.empty()) << "nothing plays until asked";
    EXPECT_EQ(idle->getTime(), 0.0f);
}

TEST_F(SpriteTest, MissingOrForeignFilesAnswerOnceWithoutAnimations)
{
    files.add("/Sprites/wrong_root.xml", "<Animations><Animation name=\"x\"/></Animations>");
    files.add("/Sprites/garbage.xml", "<Sprite><Animation");
    files.add("/Sprites/empty.xml", "<Sprite/>");
    // Each refusal names the file it read (none for a file with nothing wrong).
    const struct {
        const char* path;
        const char* logged;
    } cases[] = {
        {"/Sprites/absent.xml", "sprite file /Sprites/absent.xml not found"},
        {"/Sprites/wrong_root.xml", "does not match 'Sprite' in XML /Sprites/wrong_root.xml"},
        {"/Sprites/garbage.xml", "XML document /Sprites/garbage.xml is not well-formed"},
        {"/Sprites/empty.xml", nullptr},
    };
    const int32_t severity = Torvane::Logger::mMinimalSeverityToLog;
    for (const auto& c : cases) {
        const char* path = c.path;
        Recorder local;
        Sprite sprite("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        testing::internal::CaptureStderr();
        sprite.loadFromXML(path, local.loadCallback());
        const std::string log = testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = severity;
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_TRUE(log.empty()) << log;
        EXPECT_EQ(log.find("(no file name)"), std::string::npos) << log;
        EXPECT_EQ(local.loads, 1) << path;
        EXPECT_TRUE(sprite.getAnimations().empty()) << path;
        sprite.update(0.1f);
        EXPECT_EQ(drawCount(sprite), 0u) << path;
        EXPECT_EQ(sprite.getCurrentSize(), Vector2(0, 0));
        EXPECT_EQ(sprite.getCurrentFrameOffset(), Vector2(0, 0));
    }
}

// A file handler that answers later (a download, a worker) must not let the
// sprite report before its file was read, nor leave a failed one silent.
TEST_F(SpriteTest, FilesThatArriveLaterAnswerOnceAfterTheAnimations)
{
    // With deferred set, a read is held until deliver() answers it. The atlas path is known once
    // the sprite file has been read, so one round may not be enough; the limit of 4 ends the loop
    // if requests keep coming.
    files.deferred = true;
    Sprite hero("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
    loadHero(hero);
    for (int round = 0; round < 4 && files.openRequests() > 0; ++round) {
        EXPECT_EQ(recorder.loads, 0) << "round " << round;
        files.deliver();
    }
    EXPECT_EQ(recorder.loads, 1);
    EXPECT_EQ(recorder.animationsAtLoad, 3u);

    // Gone by the time the held read is answered: the read fails late.
    Recorder missing;
    Sprite absent("absent", Vector2(), 0.0f, Vector2(1, 1), 0);
    files.add("/Sprites/absent.xml", "<Sprite/>");
    absent.loadFromXML("/Sprites/absent.xml", missing.loadCallback());
    files.remove("/Sprites/absent.xml");
    EXPECT_EQ(missing.loads, 0);
    files.deliver();
    EXPECT_EQ(missing.loads, 1);
    EXPECT_EQ(missing.animationsAtLoad, 0u);
    EXPECT_EQ(recorder.loads, 1);
}

TEST_F(SpriteTest, PlayAnimationSelectsRestartsAndReportsTheStart)
{
    Sprite sprite("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
    loadHero(sprite);

    // jump runs at 2 fps, so a start time of 0.5 s lands exactly on the second frame, index 1.
    SharedPtr<SpriteAnimation> jump = sprite.playAnimation("jump", 0.5f);
    ASSERT_TRUE(jump);
    EXPECT_EQ(sprite.getCurrentAnimation(), jump);
    EXPECT_TRUE(jump->isPlaying());
    EXPECT_EQ(jump->getCurrentFrame(), 1);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].sprite, &sprite);
    EXPECT_EQ(recorder.events[0].animation, jump.get());
    EXPECT_EQ(recorder.events[0].event, 1);
    EXPECT_EQ(recorder.events[0].marker, -1);

    sprite.update(0.2f);
    sprite.playAnimation("jump");
    EXPECT_EQ(jump->getTime(), 0.0f) << "playing a playing animation restarts it";
    EXPECT_EQ(recorder.events.back().event, 1);
    EXPECT_EQ(recorder.events.size(), 2u);

    EXPECT_FALSE(sprite.playAnimation("fly"));
    EXPECT_FALSE(sprite.setAnimation("fly"));
    EXPECT_EQ(sprite.getCurrentAnimation(), jump) << "unknown names change nothing";
    EXPECT_EQ(recorder.events.size(), 2u);

    SharedPtr<SpriteAnimation> spin = sprite.playAnimation("spin", 0.0f, SpriteAnimation::PM_ONCE, 5);
    EXPECT_EQ(spin->mPlaybackMode, SpriteAnimation::PM_ONCE);
    EXPECT_EQ(spin->getLoopsLeft(), 5);

    EXPECT_EQ(sprite.setAnimation("idle"), sprite.getAnimation("idle"));
    EXPECT_FALSE(sprite.getAnimation("idle")->isPlaying()) << "setAnimation does not play";
}

TEST_F(SpriteTest, UpdateForwardsEndLoopAndMarkerEventsEvenWhenInvisible)
{
    Sprite sprite("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
    loadHero(sprite);
    sprite.mVisible = false;
    sprite.getAnimation("idle")->addMarkerEvent(0.3f, 42);
    sprite.playAnimation("idle");
    recorder.events.clear();

    // Two frames at 4 fps: half a second per loop.
    const float steps[] = {0.1f, 0.3f, 0.2f, 0.1f};
    for (float dt : steps)
        sprite.update(dt);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].event, 32);
    EXPECT_EQ(recorder.events[0].marker, 42);
    EXPECT_EQ(recorder.events[1].event, 8);
    EXPECT_EQ(recorder.events[1].marker, -1);
    EXPECT_EQ(drawCount(sprite), 0u);

    sprite.playAnimation("jump");
    recorder.events.clear();
    // jump lasts one second (two frames at 2 fps); the four steps cover two, so the later ones run
    // on an animation that has already ended.
    for (int i = 0; i < 4; ++i)
        sprite.update(0.5f);
    ASSERT_EQ(recorder.events.size(), 1u) << "a finished once animation reports its end once";
    EXPECT_EQ(recorder.events[0].event, 4);
}

TEST_F(SpriteTest, StillSpritesDrawTheirTextureAndNeverFloodLoopEvents)
{
    SharedPtr<Torvane::Texture> texture(new Torvane::Texture("/Textures/still.png", Torvane::TT_TEXTURE_2D));
    texture->name_ = 77;
    texture->minUV_ = Vector2(0, 0);
    texture->maxUV_ = Vector2(0.5f, 0.25f);
    Sprite sprite("still", texture, Vector2(10, 20), Vector2(6, 4), 0.0f, "default", 3);
    EXPECT_EQ(sprite.getLocalScale(), Vector2(1, 1));
    ASSERT_TRUE(sprite.getCurrentAnimation());
    EXPECT_EQ(sprite.getCurrentAnimation()->getName(), "default");
    sprite.mEventCallback = recorder.eventCallback();
    sprite.playAnimation("default");
    // A single frame wraps onto itself, so reporting each wrap could send an event per update. The
    // start event is the one expected.
    for (int i = 0; i < 5; ++i)
        sprite.update(0.1f);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].event, 1);

    sprite.setLayer(-2);
    const Quad quad = draw(sprite);
    EXPECT_EQ(quad.layer, -2);
    EXPECT_EQ(quad.texture, 77u);
    expectNear(quad.centre, Vector2(10, 20), "centre");
    expectNear(quad.extent, Vector2(6, 4), "size");
    expectNear(quad.uvMax, Vector2(0.5f, 0.25f), "uv");
    EXPECT_EQ(quad.color, Color::White);
}

TEST_F(SpriteTest, SpriteColourModulatesTheFrameColour)
{
    SharedPtr<Torvane::Texture> texture(new Torvane::Texture("/Textures/still.png", Torvane::TT_TEXTURE_2D));
    Sprite still("still", texture, Vector2(), Vector2(1, 1), 0.0f, "default", 0);
    Sprite hero("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
    loadHero(hero);
    hero.setAnimation("jump");
    // jump's first frame is white at alphaPercent 0.5: (127, 127, 127, 127).
    const struct {
        Sprite* sprite;
        Color color;
        Color expected;
    } cases[] = {
        {&still, Color(128, 255, 255, 255), Color(128, 255, 255, 255)},
        {&still, Color(0, 1, 254, 255), Color(0, 1, 254, 255)},
        {&hero, Color::White, Color(127, 127, 127, 127)},
        {&hero, Color(128, 255, 0, 255), Color(63, 127, 0, 127)},
        {&hero, Color(255, 255, 255, 0), Color(127, 127, 127, 0)},
    };
    // A channel is frame times sprite divided by 255, rounded down: 127 * 128 / 255 = 63.75 gives
    // 63. On a white frame the sprite colour must pass unchanged; 1 and 254 would expose a
    // division by 256, which turns them into 0 and 253.
    for (const auto& c : cases) {
        c.sprite->mColor = c.color;
        EXPECT_EQ(draw(*c.sprite).color, c.expected) << c.sprite->getName();
    }
}

TEST_F(SpriteTest, WorldTransformScalesSizeAndOffsetButNotTheReportedSize)
{
    Torvane::Node parent("parent", 0);
    Sprite sprite("hero", Vector2(), 0.0f, Vector2(1, 1), 0);
    loadHero(sprite);
    parent.addChild(&sprite);
    parent.setLocalPosition(Vector2(100, 50));
    parent.setLocalScale(Vector2(2, 2));
    sprite.setLocalPosition(Vector2(5, 0));
    sprite.playAnimation("spin");

    // Frame "a" of spin: 8 x 4 with offset (3, 0).
    EXPECT_EQ(sprite.getCurrentSize(), Vector2(8, 4));
    expectNear(sprite.getCurrentFrameOffset(), Vector2(6, 0), "offset at scale 2");
    // World position is (100, 50) + 2 * (5, 0) = (110, 50); the frame offset (3, 0) doubles to (6,
    // 0), which puts the quad's centre at (116, 50).
    Quad quad = draw(sprite);
    expectNear(quad.centre, Vector2(116, 50), "sprite at 110, offset doubled");
    expectNear(quad.extent, Vector2(16, 8), "size doubled");
    EXPECT_EQ(quad.uvMax, Vector2(8.0f / 64, 4.0f / 64));

    // Angles are in radians. The turn takes the offset (6, 0) to (0, 6), so the centre moves to
    // (110, 56) while the sprite's own position stays at (110, 50).
    sprite.setLocalAngle(kPi / 2);
    expectNear(sprite.getCurrentFrameOffset(), Vector2(0, 6), "offset turned with the sprite");
    quad = draw(sprite);
    expectNear(quad.centre, Vector2(110, 56), "turned");
    expectNear(quad.extent, Vector2(8, 16), "a quarter turn swaps the extent");

    // Frame "b" carries the atlas offset (1, 2).
    sprite.setLocalAngle(0.0f);
    // At 10 fps, 0.1 s is one frame, from a.png to b.png. That frame sets no offset of its own, so
    // (1, 2) from the atlas is scaled to (2, 4).
    sprite.update(0.1f);
    EXPECT_EQ(sprite.getCurrentAnimation()->getCurrentFrame(), 1);
    expectNear(sprite.getCurrentFrameOffset(), Vector2(2, 4), "atlas offset scaled");
}

} // namespace
