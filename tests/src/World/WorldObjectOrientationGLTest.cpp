/*
 * Draws sprites into an offscreen target and reads pixels back to see which way up they come out.
 * The first fixture builds a picture with a red top and a blue bottom, wraps it in an image list
 * and a sprite file held in memory, and draws it either as a level object or as a plain screen
 * sprite. Two sample points, above and below the centre, then tell the orientation. The second
 * fixture loads a fixture level with the shipped content, steps it briefly, draws it whole and
 * saves the picture.
 */
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "World/GameState.h"
#include "WorldLevelFixture.h"
#include "support/MemoryFiles.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// Which way up sprite frames come out. Level objects are drawn under the
// world camera (y up); menus draw theirs under the screen projection (y
// down). The object content stores its frames bottom row first, the menu
// content top row first; both must show the picture's top on top.
namespace {

using Rururuvo::InteractiveObject;
using TestSupport::Pixel;
using Torvane::SharedPtr;
using Torvane::Vector2;

const float kDt = 1.0f / 60.0f;
// The side of the marked picture in pixels. The image list below spells out the same 8 in its
// image size and rectangle, so they must change together.
const int kFrame = 8;

// Encodes four-channel pixels as a PNG in memory. The writer hands its output to the callback,
// which appends to the vector passed as context, so output that comes in several pieces still ends
// up whole and in order.
std::vector<uint8_t> encodePNG(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

// The marked picture: its top half red, its bottom half blue, stored
// bottom row first or top row first.
std::vector<uint8_t> markedFrame(bool bottomRowFirst)
{
    std::vector<uint8_t> rgba;
    for (int row = 0; row < kFrame; ++row) {
        const bool topHalf = bottomRowFirst ? row >= kFrame / 2 : row < kFrame / 2;
        for (int x = 0; x < kFrame; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(topHalf ? 255 : 0), 0,
                                     static_cast<uint8_t>(topHalf ? 0 : 255), 255});
    }
    return rgba;
}

// The limits leave room for slight blending or rounding. A cleared pixel is neither red nor blue,
// so a sprite that was not drawn cannot pass for either half.
bool isRed(const Pixel& p) { return p.r > 200 && p.b < 60; }
bool isBlue(const Pixel& p) { return p.b > 200 && p.r < 60; }

class ObjectOrientationGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The tests serve different pixels under the same path. A texture kept from the other test
        // would show its halves the wrong way round.
        Torvane::TextureManager::reset();
        files.reset(new TestSupport::FreshMemoryFiles());
    }
    void TearDown() override
    {
        // The object goes first, while the textures and files its sprites came from are still
        // there. The memory files go before the file manager is reset.
        object.reset();
        Torvane::TextureManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        TestSupport::restoreDefaultGLState();
    }

    // A one-frame atlas and its sprite file.
    void addMarkedSprite(bool bottomRowFirst)
    {
        // The three files refer to one another by text: the sprite names the image list, and the
        // image list names the page. The base path and the name marked.png must be the same in
        // both XML files for the frame to be found.
        files->add("/Textures/marked_page.png", encodePNG(kFrame, kFrame, markedFrame(bottomRowFirst)));
        files->add("/Textures/marked.imagelist",
                   std::string("<?xml version=\"1.0\"?><ImageList imgSize=\"8 8\" file=\"/Textures/marked_page.png\" "
                               "textureBasePath=\"/Textures/marked/\"><Image name=\"marked.png\" rect=\"0 0 8 8\" "
                               "offset=\"0 0\"/></ImageList>"));
        files->add("/Sprites/marked.sprite",
                   std::string("<?xml version=\"1.0\"?><Sprite><Animation name=\"test\" playbackMode=\"once\" "
                               "fps=\"1\" loopCount=\"0\" textureBasePath=\"/Textures/marked/\" "
                               "atlas=\"/Textures/marked.imagelist\"><Frame name=\"marked.png\"/></Animation>"
                               "</Sprite>"));
    }

    // The marked sprite as a level object's sprite, gridSize 4 x 4.
    InteractiveObject& markedObject(float angle)
    {
        files->add("/Objects/marked.hs",
                   std::string("<?xml version=\"1.0\"?><InteractiveObject><Shapes><Shape><Point pos=\"-2 -2\"/>"
                               "<Point pos=\"2 -2\"/><Point pos=\"2 2\"/><Point pos=\"-2 2\"/></Shape></Shapes>"
                               "<Sprites><Sprite filename=\"/Sprites/marked.sprite\" pos=\"0 0\" angle=\"0\" "
                               "gridSize=\"4 4\"/></Sprites><DefaultProperties/></InteractiveObject>"));
        // Replaces the object of the previous call, so a reference returned earlier is no longer
        // valid. The fixture keeps ownership.
        object.reset(new InteractiveObject(Vector2(0.0f, 0.0f), angle, Vector2(1.0f, 1.0f), true, false));
        object->init("/Objects/marked.hs", Torvane::PropertyList(), SharedPtr<Torvane::Callback>());
        return *object;
    }

    void clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Pixels inside the frame, an eighth of the target above and below its
    // centre (the frame covers the middle half).
    Pixel above() const
    {
        // Rows count down from the top of the target, so 3/8 of the height lies above the centre
        // and 5/8 below it.
        return TestSupport::HeadlessGL::instance().pixel(targetWidth() / 2, targetHeight() * 3 / 8);
    }
    Pixel below() const
    {
        return TestSupport::HeadlessGL::instance().pixel(targetWidth() / 2, targetHeight() * 5 / 8);
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<InteractiveObject> object;
};

TEST_F(ObjectOrientationGLTest, ALevelObjectShowsItsFramesTopUpUnderTheWorldCamera)
{
    addMarkedSprite(true);
    // The view is 8 x 8 world units around the object: its 4 x 4 frame
    // covers the middle half of the target.
    const struct {
        const char* what;
        float angle;
        bool redAbove;
    } cases[] = {
        {"unturned", 0.0f, true},
        {"turned half a circle", 3.14159265f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InteractiveObject& o = markedObject(c.angle);
        ASSERT_EQ(o.mSprites.size(), 1u);
        // The camera matrix is set after the screen projection, so the camera's view is the one in
        // force when the object is drawn.
        useScreenProjection();
        Vector2 centre(0.0f, 0.0f);
        Vector2 size(8.0f, 8.0f);
        Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
        clear();
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        o.draw(&batch, false, 0.1f);
        batch.flush();
        // Half a turn swaps the colours, so the second case expects blue above and red below.
        // Checking both colours at both points also makes a blank target fail in either case.
        EXPECT_EQ(isRed(above()), c.redAbove) << above();
        EXPECT_EQ(isBlue(below()), c.redAbove) << below();
        EXPECT_EQ(isBlue(above()), !c.redAbove) << above();
        EXPECT_EQ(isRed(below()), !c.redAbove) << below();
    }
}

TEST_F(ObjectOrientationGLTest, AScreenSpriteShowsItsFramesTopUpUnderTheScreenProjection)
{
    addMarkedSprite(false);
    useScreenProjection();
    // The scale stretches the 8-pixel frame over half the target's width. On a target 256 pixels
    // wide, side is 128 and the scale 16, which puts both sample points well inside the frame.
    const float side = static_cast<float>(targetWidth()) / 2.0f;
    Torvane::Sprite sprite("marked", Vector2(targetWidth() / 2.0f, targetHeight() / 2.0f), 0.0f,
                           Vector2(side / kFrame, side / kFrame), 0);
    sprite.loadFromXML("/Sprites/marked.sprite", SharedPtr<Torvane::Callback>());
    // The size is given before scaling, so 8 shows that the frame was really loaded before
    // anything is drawn.
    ASSERT_EQ(sprite.getCurrentSize().x, static_cast<float>(kFrame));
    clear();
    Torvane::SpriteBatch batch;
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    sprite.draw(&batch);
    batch.flush();
    EXPECT_TRUE(isRed(above())) << above();
    EXPECT_TRUE(isBlue(below())) << below();
}

// The shipped objects in a level, drawn as the level screen frames it; the
// picture is saved to look at.
class UprightShowcaseGLTest : public WorldTestSupport::WorldFixture {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        // The kinds are emptied and registered again after the base setup, so the level finds
        // exactly the game's own set, whatever an earlier test left behind.
        WorldTestSupport::WorldFixture::SetUp();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
    }
    void TearDown() override
    {
        WorldTestSupport::WorldFixture::TearDown();
        Rururuvo::ObjectKinds::reset();
    }
};

TEST_F(UprightShowcaseGLTest, ShippedObjectsDrawInALevel)
{
    // The level comes from the test fixtures and the objects from the shipped content, so both
    // folders must be known before the level is loaded.
    auto* disk = Torvane::FileManager::getInstancePtr()->getDefaultHandler();
    disk->addBasePath(std::string(TEST_FIXTURES_DIR) + "/levels/upright", 1);
    disk->addBasePath(CONTENT_DIR, 2);
    world.reset(new Rururuvo::World(0.8f, 40));
    world->loadLevel("/Levels/upright.png", "/Levels/upright.xml",
                     SharedPtr<Torvane::Callback>(new Torvane::Callback(nullptr)));
    // The callback has no target, so the pending count is what shows that loading has finished
    // before the first step.
    ASSERT_EQ(world->mPendingLoads, 0);
    EXPECT_GE(world->mObjects.size(), 11u);
    for (int i = 0; i < 2; ++i) {
        world->preUpdate(kDt);
        world->update(kDt);
        world->postUpdate(kDt);
    }
    useScreenProjection();
    const Torvane::AABB& box = world->mWorldBounds;
    // The view is fitted to the level's bounds. Bounds from (-4, -6) to (4, 6) would give a centre
    // of (0, 0) and a size of 8 x 12, so the whole level fills the target.
    Vector2 centre = (box.Min + box.Max) * 0.5f;
    Vector2 size = box.Max - box.Min;
    Torvane::SpriteBatch::setCameraProjectionMatrix(centre, size);
    glClearColor(0.3f, 0.3f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Torvane::SpriteBatch batch;
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    world->draw(&batch, centre, size, 31);
    batch.flush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The process id in the name keeps runs at the same time from overwriting each other's
    // picture. Only the saving is checked, not what the picture shows.
    EXPECT_TRUE(TestSupport::HeadlessGL::instance().savePNG("/tmp/rururuvo-upright-objects-" +
                                                           std::to_string(getpid()) + ".png"));
}

} // namespace
