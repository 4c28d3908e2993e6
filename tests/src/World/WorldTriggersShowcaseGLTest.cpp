/*
 * Plays trigger objects through whole levels on a headless GL target and checks how they end up.
 * One test loads a level from disk, checks the links between its objects, runs it for 300 frames
 * and compares pixels of the drawn picture. The other builds a level with two caves in memory and
 * follows their common snapshot from loading until the world is destroyed. That snapshot lives in
 * static members of MysteryCave, so the fixture resets it before and after each test. A test loads
 * first, then plays frames, and draws only after that.
 */
#include "Graphics/SpriteBatch.h"
#include "IO/FH_StandardFileSystem.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Fan.h"
#include "Interactive/IcyHot.h"
#include "Interactive/MysteryCave.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Switch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"
#include "WorldLevelFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

// The showcase level of the trigger objects, and the caves' shared picture.
namespace {

using Rururuvo::InteractiveObject;
using Rururuvo::MysteryCave;
using Torvane::Vector2;
using namespace WorldLevelSupport;

const float kDt = 1.0f / 60.0f;

class WorldTriggersShowcaseGLTest : public WorldTestSupport::WorldFixture {
protected:
    // pixelAt repeats 160 and 240 as literals, so these sizes and that method must change
    // together.
    int targetWidth() const override { return 160; }
    int targetHeight() const override { return 240; }

    // The screen size and content scale are process-wide, so they are saved before being
    // overwritten. They are read after the base SetUp, so TearDown brings back what that call
    // left.
    void SetUp() override
    {
        WorldTestSupport::WorldFixture::SetUp();
        MysteryCave::resetSnapshot();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        mSavedScale = Torvane::PlatformManager::getInstancePtr()->mContentScale;
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        Torvane::PlatformManager::getInstancePtr()->mContentScale = 1.0f;
    }

    // The saved screen values are written back after the base TearDown, so they are what the next
    // test finds whatever that call does to them.
    void TearDown() override
    {
        WorldTestSupport::WorldFixture::TearDown();
        Rururuvo::ObjectKinds::reset();
        MysteryCave::resetSnapshot();
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        Torvane::PlatformManager::getInstancePtr()->mContentScale = mSavedScale;
    }

    // Registers both folders before the world loads, because the level, its objects and their
    // textures are looked up through the file manager.
    void loadShowcase()
    {
        auto* disk = Torvane::FileManager::getInstancePtr()->getDefaultHandler();
        disk->addBasePath(std::string(TEST_FIXTURES_DIR) + "/levels/triggers", 1);
        disk->addBasePath(CONTENT_DIR, 2);
        world.reset(new Rururuvo::World(0.8f, 40));
        world->loadLevel("/Levels/triggers.png", "/Levels/triggers.xml",
                         Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(nullptr)));
        // Plain earth, so that the picture shows what the caves hide.
        files->add("/Textures/earth.png", TestSupport::encodePNG(4, 4, TestSupport::solidRGBA(4, 4, 150, 100, 50, 255)));
        // Replaces the whole texture list, so it has to follow loadLevel. With one flat colour,
        // two spots of earth give equal pixels wherever they lie, which the pixel comparison in
        // the showcase test depends on.
        world->mGroundTextures = {Torvane::TextureManager::getManager()->getTexture(
            "/Textures/earth.png", Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_EXACT_NAME, false)};
    }

    // Each frame runs the three update phases in this order with a fixed step of 1/60 second, so
    // play(300) is five seconds of game time whatever the machine's speed.
    void play(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            world->preUpdate(kDt);
            world->update(kDt);
            world->postUpdate(kDt);
        }
    }

    // Returns the first object with that name, or null when there is none, which the tests also
    // use to see that an object is gone. The cast is unchecked: the caller must ask for the type
    // the object really has.
    template <typename T = InteractiveObject>
    T* find(const char* name) const
    {
        for (InteractiveObject* o : world->mObjects)
            if (std::string(o->getName()) == name)
                return static_cast<T*>(o);
        return nullptr;
    }

    // The whole level on the target, as the level screen would frame it.
    void drawLevel()
    {
        // This sets the default projection, so it must come before the camera matrix below, which
        // takes its place.
        useScreenProjection();
        const Torvane::AABB& box = world->mWorldBounds;
        Vector2 centre = (box.Min + box.Max) * 0.5f;
        Vector2 size = box.Max - box.Min;
        // The camera spans exactly the world bounds, so the level fills the target edge to edge.
        // pixelAt relies on this framing.
        Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        world->draw(&batch, centre, size, 31);
        batch.flush();
    }

    // Reverses the framing of drawLevel: the centre of the bounds gives 0.5 * 160 = 80 and 0.5 *
    // 240 = 120. World y points up and pixel rows count down, hence Max.y - p.y. A point on Max.x
    // or Min.y would land on column 160 or row 240, one past the last, so p must lie inside those
    // edges.
    TestSupport::Pixel pixelAt(const Vector2& p) const
    {
        const Torvane::AABB& box = world->mWorldBounds;
        const int x = static_cast<int>((p.x - box.Min.x) / (box.Max.x - box.Min.x) * 160.0f);
        const int y = static_cast<int>((box.Max.y - p.y) / (box.Max.y - box.Min.y) * 240.0f);
        return TestSupport::HeadlessGL::instance().pixel(x, y);
    }

private:
    Vector2 mSavedScreen;
    float mSavedScale = 1.0f;
};

TEST_F(WorldTriggersShowcaseGLTest, TheShowcasePlaysHeadless)
{
    loadShowcase();
    ASSERT_EQ(world->mPendingLoads, 0);
    auto* lever = find<Rururuvo::Switch>("lever");
    auto* fan = find<Rururuvo::Fan>("fan");
    auto* drain = find("drain");
    auto* slider = find("slider");
    ASSERT_TRUE(lever && fan && drain && slider && find("bomb"));
    EXPECT_EQ(lever->mConnectedObjects.size(), 2u);
    EXPECT_EQ(fan->mDrain, static_cast<void*>(drain));
    EXPECT_EQ(find<Rururuvo::AlgaeHider>("hider")->mAlgaeCells.size(), 8u);
    EXPECT_EQ(find<Rururuvo::Fan>("vacuumfan")->mPumps.size(), 1u);
    ASSERT_EQ(world->mIcyHots.size(), 1u);
    EXPECT_EQ(static_cast<InteractiveObject*>(world->mIcyHots[0]), find("icicle"));
    // Both are still off before the first frame, so finding them on later shows that playing the
    // level switched them.
    EXPECT_FALSE(drain->mVacuumOn);
    EXPECT_FALSE(slider->mMotorOn);

    play(300);
    EXPECT_TRUE(lever->mSwitchOn);
    EXPECT_TRUE(slider->mMotorOn);
    EXPECT_TRUE(drain->mVacuumOn);
    EXPECT_TRUE(fan->mFanOn);
    EXPECT_TRUE(find<Rururuvo::Fan>("vacuumfan")->mFanOn);
    // Lit by the water, burnt down and gone.
    EXPECT_EQ(find("bomb"), nullptr);
    EXPECT_TRUE(MysteryCave::sRockTexInit);
    // Fatal, unlike the check above it, because the next line dereferences the pointer.
    ASSERT_TRUE(MysteryCave::sRockTex);
    EXPECT_TRUE(MysteryCave::sRockTex->isValid());

    // The pocket carved under the cave stays hidden by its picture.
    InteractiveObject* cave = find("cave");
    ASSERT_NE(cave, nullptr);
    // The loops empty a block of two by two cells that ends at this one: for a middle of (10, 12),
    // columns 9 and 10 of rows 11 and 12.
    const Rururuvo::GridCell middle = world->mGrid->getCellForPos(cave->getWorldPosition());
    for (int y = middle.y - 1; y <= middle.y; ++y)
        for (int x = middle.x - 1; x <= middle.x; ++x) {
            // The material is written straight into the grid, so each changed cell has to be
            // flagged for redrawing by hand.
            world->mMaterialGrid->at(x, y).material = RururuvoConstants::MT_EMPTY;
            world->_flagCellForRedraw(Rururuvo::GridCell(x, y));
        }
    play(1);
    drawLevel();
    // The process id keeps test processes running side by side from overwriting each other's
    // picture.
    const std::string picture = testing::TempDir() + "triggers_showcase_" + std::to_string(getpid()) + ".png";
    EXPECT_TRUE(TestSupport::HeadlessGL::instance().savePNG(picture));
    const TestSupport::Pixel hidden = pixelAt(cave->getWorldPosition());
    // Four cells above the cave's centre, where the earth was not emptied. Equal colours mean that
    // the hole is covered.
    const TestSupport::Pixel dirt = pixelAt(cave->getWorldPosition() + Vector2(0.0f, 4.0f * world->mGrid->absCellSize.y));
    EXPECT_EQ(hidden, dirt);
}

TEST_F(WorldTriggersShowcaseGLTest, FarCavesShareOneSnapshotTakenBeforeAnyStampAndItOutlivesOneOfThem)
{
    files->add("/Objects/cave.hs", "<?xml version=\"1.0\"?>\n<InteractiveObject><Shapes><Shape><Point pos=\"-1 -1\"/>"
                                   "<Point pos=\"1 -1\"/><Point pos=\"1 1\"/><Point pos=\"-1 1\"/></Shape></Shapes>"
                                   "</InteractiveObject>");
    serve(WorldTestSupport::filled(40, 40, 'D'));
    const std::string cave = property("Type", "mysterycave") + property("Filename", "/Objects/cave.hs");
    files->add(kLevelFile, levelFile(object("a", "<GridLocation value=\"5,5\"/>", cave) +
                                     object("b", "<GridLocation value=\"30,32\"/>", cave)));
    startLoad(40);
    auto* a = find<MysteryCave>("a");
    auto* b = find<MysteryCave>("b");
    ASSERT_TRUE(a && b);
    const Vector2 c = world->mGrid->absCellSize;
    // Copied before any frame is played: the area of the snapshot is already known once loading
    // ends. It reaches two cells beyond the caves' positions on each side, so caves 25 cells apart
    // in x give a width of 29 cells.
    const Torvane::Rect span = MysteryCave::sRockTexCoords;
    EXPECT_NEAR(span.position.x, std::min(a->getWorldPosition().x, b->getWorldPosition().x) - 2.0f * c.x, 0.6f * c.x);
    EXPECT_NEAR(span.size.x, std::fabs(a->getWorldPosition().x - b->getWorldPosition().x) + 4.0f * c.x, 1.5f * c.x);
    EXPECT_NEAR(span.size.y, std::fabs(a->getWorldPosition().y - b->getWorldPosition().y) + 4.0f * c.y, 1.5f * c.y);

    std::vector<bool> snapshotAtStamp;
    // Notes, at each stamp a cave reports, whether the snapshot existed by then, and ignores the
    // other states. The callbacks hold plain pointers to the watcher and its vector, so both must
    // outlive the last frame played.
    struct Watcher {
        std::vector<bool>* seen;
        void onReport(void* data)
        {
            if (static_cast<MysteryCave::MysteryCaveCallbackParameters*>(data)->state == MysteryCave::CAVE_STAMP)
                seen->push_back(MysteryCave::sRockTexInit && MysteryCave::sRockTex);
        }
    } watcher{&snapshotAtStamp};
    // Each cave gets its own callback, but both lead to one watcher, so the vector collects the
    // stamps of the two caves together.
    for (MysteryCave* cave : {a, b})
        cave->mStateCallback = Torvane::static_pointer_cast<Torvane::Callback>(
            Torvane::SharedPtr<Torvane::MemberCallback<Watcher>>(
                new Torvane::MemberCallback<Watcher>(&watcher, &Watcher::onReport)));
    play(1);
    // Comparing the whole vector also checks the count: exactly two stamps in this frame, each
    // with the snapshot in place.
    EXPECT_EQ(snapshotAtStamp, (std::vector<bool>{true, true}));
    // Kept only to compare addresses: the same pointer after the removal means that the snapshot
    // was not made anew.
    Torvane::RenderTexture2D* snapshot = MysteryCave::sRockTex.get();

    // The mark takes effect during the next frame, after which the pointer a must not be used.
    a->mRemoveMe = true;
    play(1);
    EXPECT_EQ(find<MysteryCave>("a"), nullptr);
    EXPECT_TRUE(MysteryCave::sRockTexInit);
    EXPECT_EQ(MysteryCave::sRockTex.get(), snapshot);
    world.reset();
    EXPECT_FALSE(MysteryCave::sRockTexInit);
    EXPECT_FALSE(MysteryCave::sRockTex);
}

} // namespace
