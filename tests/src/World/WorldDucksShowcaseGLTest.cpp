/*
 * Loads the ducks level from disk into a headless GL context and checks it in two ways: by the
 * reports its objects send while frames are played, and by the colours of the pixels they draw.
 * Wrappers put round the objects' callbacks after the load collect those reports in one map that
 * the fixture owns, and the first test queries it between bursts of frames. Later stages of the
 * show are entered by writing an object's state and timer fields directly, so the order of those
 * writes and of the frames or draws after them matters.
 */
#include "Graphics/SpriteBatch.h"
#include "IO/FH_StandardFileSystem.h"
#include "Interactive/Bomb.h"
#include "Interactive/Floater.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The ducks' showcase level with the shipped objects, played headless.
namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::StarSeed;
using Torvane::Vector2;
using namespace WorldLevelSupport;

const float kDt = 1.0f / 60.0f;

// Passes every report on to the world and notes who sent what.
class Tap : public Torvane::Callback {
public:
    // The old callback is taken by value, so the wrapper holds its own reference to it even after
    // the slot it came from is overwritten. A function pointer reads the state, because reports
    // arrive as void* and their record type differs between kinds of object.
    Tap(Torvane::SharedPtr<Torvane::Callback> next, std::map<std::string, std::set<int>>* heard, std::string who,
        int (*state)(void*))
        : mNext(next), mHeard(heard), mWho(std::move(who)), mState(state)
    {
    }
    void invoke(void* data) override
    {
        (*mHeard)[mWho].insert(mState(data));
        // The slot may have been empty when it was wrapped. The note above is made first, so the
        // record is read before the next handler can act on it.
        if (mNext)
            mNext->invoke(data);
    }

private:
    Torvane::SharedPtr<Torvane::Callback> mNext;
    // Owned by the fixture, which outlives the world and its objects. Being sets, the entries tell
    // that a state was reported, not how often or in what order.
    std::map<std::string, std::set<int>>* mHeard;
    std::string mWho;
    int (*mState)(void*);
};

class WorldDucksShowcaseGLTest : public WorldTestSupport::WorldFixture {
protected:
    int targetWidth() const override { return 160; }
    int targetHeight() const override { return 200; }

    void SetUp() override
    {
        WorldTestSupport::WorldFixture::SetUp();
        // The registry is static, so it is emptied before the shipped kinds go in. This has to
        // come before a level is loaded, as the level's objects are made from it.
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
    }
    void TearDown() override
    {
        // The base class destroys the world here, so the objects are gone before the registry of
        // their kinds is cleared.
        WorldTestSupport::WorldFixture::TearDown();
        Rururuvo::ObjectKinds::reset();
    }

    void loadShowcase()
    {
        auto* disk = Torvane::FileManager::getInstancePtr()->getDefaultHandler();
        // The level comes from the test fixtures and the shipped objects from the content folder,
        // so both paths are added before loadLevel runs.
        disk->addBasePath(std::string(TEST_FIXTURES_DIR) + "/levels/ducks", 1);
        disk->addBasePath(CONTENT_DIR, 2);
        world.reset(new Rururuvo::World(0.8f, 40));
        // No completion is counted here; the tests instead require mPendingLoads to be zero right
        // after this call.
        world->loadLevel("/Levels/ducks.png", "/Levels/ducks.xml",
                         Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(nullptr)));
    }

    void play(int frames)
    {
        // A frame is these three calls in this order, each given 1/60 s.
        for (int i = 0; i < frames; ++i) {
            world->preUpdate(kDt);
            world->update(kDt);
            world->postUpdate(kDt);
        }
    }

    template <typename T = InteractiveObject>
    T* find(const char* name) const
    {
        // The first object of that name wins. The cast is unchecked, so T has to be the object's
        // real class or a base of it. A null result is how the tests see that an object has left
        // the level.
        for (InteractiveObject* o : world->mObjects)
            if (std::string(o->getName()) == name)
                return static_cast<T*>(o);
        return nullptr;
    }

    template <typename Record>
    static int stateOf(void* data)
    {
        // Record must be the parameter struct that this object's callback really sends, as nothing
        // checks the cast.
        return static_cast<int>(static_cast<Record*>(data)->state);
    }

    void tap(Torvane::SharedPtr<Torvane::Callback>& slot, const std::string& who, int (*state)(void*))
    {
        // The new Tap copies slot before the assignment replaces it, so a report reaches the Tap
        // first and then the former callback.
        slot = Torvane::SharedPtr<Torvane::Callback>(new Tap(slot, &heard, who, state));
    }

    std::map<std::string, std::set<int>> heard;
};

int reasonOf(void* data)
{
    return static_cast<int>(static_cast<Rururuvo::WaterBalloon::WaterBalloonCallbackParameters*>(data)->reason);
}

TEST_F(WorldDucksShowcaseGLTest, TheShowcasePlaysHeadlessWithEveryKindReporting)
{
    loadShowcase();
    ASSERT_EQ(world->mPendingLoads, 0);
    auto* duck = find<StarSeed>("duck");
    auto* mega = find<StarSeed>("mega");
    auto* teleport = find<StarSeed>("teleport");
    auto* bomb = find<Rururuvo::Bomb>("bomb");
    auto* balloon = find<Rururuvo::WaterBalloon>("balloon");
    auto* pipe = find<Rururuvo::Spout>("pipe");
    ASSERT_TRUE(duck && mega && find("baby") && teleport && bomb && balloon && pipe && find("log") &&
                find("sponge") && find("poison"));
    EXPECT_EQ(find("teleportstop"), nullptr) << "a further stop is no duck of its own";
    EXPECT_EQ(teleport->mWaypoints.size(), 2u);
    EXPECT_EQ(world->mSpecialDucks.size(), 3u);
    for (const char* name : {"mega", "baby", "teleport"})
        EXPECT_EQ(find<StarSeed>(name)->mState, StarSeed::SEED_HIDDEN) << name;
    EXPECT_EQ(find<StarSeed>("poison")->mAllowedFluid, RururuvoConstants::FT_CONTAMINATED_WATER);
    EXPECT_TRUE(find<StarSeed>("sponge")->mIsSponge);
    ASSERT_GE(duck->mSprites.size(), 4u) << "the shipped duck brings its four sprites";

    // Wrapping after the load keeps whatever the load put in these slots as the next link of the
    // chain.
    for (const char* name : {"duck", "mega", "teleport"})
        tap(find<StarSeed>(name)->mStateCallback, name, &stateOf<StarSeed::StarSeedCallbackParameters>);
    tap(pipe->mStateCallback, "pipe", &stateOf<Rururuvo::Spout::SpoutCallbackParameters>);
    tap(bomb->mCallback, "bomb", &stateOf<Rururuvo::Bomb::BombCallbackParameters>);
    tap(balloon->mCallback, "balloon", &reasonOf);

    // The pipe fills the duck below it.
    for (int i = 0; i < 600 && find("duck"); ++i)
        play(1);
    // The loop also ends after 600 frames, ten seconds of play, so this check tells a departure
    // from a timeout.
    EXPECT_EQ(find("duck"), nullptr) << "the filled duck fades and leaves";
    EXPECT_EQ(world->mGameState->getNumSecondaryGoalSuccesses(RururuvoConstants::FT_WATER), 1)
        << "the goal tracker counts it";
    EXPECT_TRUE(heard["pipe"].count(Rururuvo::Spout::SPOUT_PARTICLE));
    EXPECT_TRUE(heard["duck"].count(StarSeed::STAR_ABSORB));
    EXPECT_TRUE(heard["duck"].count(StarSeed::STAR_FILLED));

    // The show reveals the special ducks; the mega duck blasts at once.
    mega->mState = StarSeed::SEED_MEGA_LIGHT_INTRO;
    // The state is written directly, so the timer is cleared by hand as well; a single frame then
    // has to bring both the blast and the poof.
    mega->mTimer = 0.0f;
    teleport->mState = StarSeed::SEED_TELEPORT_LIGHT_INTRO;
    teleport->mTimer = 0.0f;
    play(1);
    EXPECT_TRUE(heard["mega"].count(StarSeed::STAR_MEGA_BLAST));
    EXPECT_TRUE(heard["mega"].count(StarSeed::STAR_POOF));

    // The teleporting duck glides to its stop beside the bomb and sets it off.
    for (int i = 0; i < 600 && find("bomb"); ++i)
        play(1);
    EXPECT_TRUE(heard["teleport"].count(StarSeed::STAR_TELEPORT_TUNNEL));
    EXPECT_TRUE(heard["teleport"].count(StarSeed::STAR_TRAIL));
    EXPECT_TRUE(heard["bomb"].count(Rururuvo::Bomb::BOMB_EXPLODE));
    EXPECT_EQ(find("bomb"), nullptr);

    // Looked up afresh, since an object can leave during the frames played and the earlier pointer
    // would then be stale.
    balloon = find<Rururuvo::WaterBalloon>("balloon");
    ASSERT_NE(balloon, nullptr);
    balloon->handleTouchDown(balloon->getWorldPosition());
    balloon->handleTouchUp(balloon->getWorldPosition());
    // Checked before another frame runs: releasing the touch reports the pop at once, while the
    // balloon leaves the level during the frames that follow.
    EXPECT_TRUE(heard["balloon"].count(Rururuvo::WaterBalloon::WBCR_FINGER));
    play(2);
    EXPECT_EQ(find("balloon"), nullptr);
    EXPECT_NE(find("log"), nullptr);
}

// The shipped duck as drawn: its fill rises as it swallows, and the
// teleporting duck's shockwave inverts what lies under its ring.
TEST_F(WorldDucksShowcaseGLTest, DucksDrawTheirFillAndTheShockwaveInverts)
{
    loadShowcase();
    ASSERT_EQ(world->mPendingLoads, 0);
    play(1);
    auto* duck = find<StarSeed>("duck");
    auto* teleport = find<StarSeed>("teleport");
    ASSERT_TRUE(duck && teleport);
    TestSupport::HeadlessGL& gl = TestSupport::HeadlessGL::instance();
    useScreenProjection();
    Torvane::SpriteBatch batch;
    // On the 160 by 200 target, 8 by 10 units gives 20 pixels per unit both ways.
    const Vector2 view(8.0f, 10.0f);

    // Pixels of water inside the body, empty and then nearly full.
    auto waterPixels = [&]() {
        Vector2 centre = duck->getWorldPosition();
        Vector2 size = view;
        Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        duck->draw(&batch, false, 0.1f);
        batch.flush();
        int water = 0;
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x) {
                const TestSupport::Pixel p = gl.pixel(x, y);
                // The grey clear colour has equal red and blue, so the background differs by 0; a
                // pixel must be at least 41 bluer than it is red to count.
                water += p.b > p.r + 40 ? 1 : 0;
            }
        return water;
    };
    // The fill eases halfway to its level at each draw.
    for (int i = 0; i < 8; ++i)
        waterPixels();
    // With the gap halved at each draw, eight draws leave 1/256 of it; the measurement itself is
    // the ninth.
    const int empty = waterPixels();
    // The process id keeps test runs in parallel from overwriting each other's pictures.
    gl.savePNG(testing::TempDir() + "ducks_empty_" + std::to_string(getpid()) + ".png");
    // One short of hatching, and no update follows, so the draws alone raise the fill.
    duck->mNumAbsorbed = duck->mNumParticlesToHatch - 1;
    for (int i = 0; i < 8; ++i)
        waterPixels();
    const int full = waterPixels();
    gl.savePNG(testing::TempDir() + "ducks_fill_" + std::to_string(getpid()) + ".png");
    EXPECT_GT(full, empty + 20) << "the water rises inside the body";

    // The shockwave intro two seconds in: its ring inverts the background.
    teleport->mState = StarSeed::SEED_NORMAL;
    teleport->mIntroStep = 1;
    teleport->mIntroTimer = 2.0f;
    // Nothing in this test plays the reveal, so visibility is set by hand along with the intro's
    // step and timer.
    teleport->mVisible = true;
    Vector2 wide(240.0f, 300.0f);
    Vector2 start = teleport->mStartPosition;
    Torvane::SpriteBatch::setCameraProjectionMatrix(start, wide);
    glClearColor(40.0f / 255.0f, 80.0f / 255.0f, 120.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    teleport->drawForeground(&batch, false, 0.1f);
    batch.flush();
    gl.savePNG(testing::TempDir() + "ducks_shockwave_" + std::to_string(getpid()) + ".png");
    int inverted = 0;
    int untouched = 0;
    for (int y = 0; y < gl.height(); y += 2)
        for (int x = 0; x < gl.width(); x += 2) {
            // The clear colour 40, 80, 120 inverts to 215, 175, 135, and both tests allow about
            // five either way. Other colours, such as blended edges, count as neither.
            const TestSupport::Pixel p = gl.pixel(x, y);
            if (p.r >= 210 && p.g >= 170 && p.g <= 180 && p.b >= 130 && p.b <= 140)
                ++inverted;
            else if (p.r >= 35 && p.r <= 45 && p.b >= 115 && p.b <= 125)
                ++untouched;
        }
    EXPECT_GT(inverted, 0) << "the ring inverts";
    EXPECT_GT(untouched, 0) << "but only under the ring";
}

} // namespace
