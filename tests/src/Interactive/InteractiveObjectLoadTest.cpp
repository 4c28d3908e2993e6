/*
 * Loads interactive objects from in-memory files and checks their shapes, sprites, properties and
 * completion callbacks, then sets properties and drags on objects built without a file. In the
 * load tests, load() registers an object file and runs init() on a RecordingObject, which logs the
 * property calls, while LoadRecorder collects what the callbacks deliver. Delivery is immediate
 * unless the files are marked deferred, so results can be read straight after the call. Texture
 * and callback state is shared between tests, so the fixture clears it before and after each one.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"
#include "support/QuietLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Object files, sprite files and their atlas come from memory; the atlas
// page is absent, so no GL context is needed and frames keep their sizes.
namespace {

using Rururuvo::InteractiveObject;
using Torvane::SharedPtr;
using Torvane::Vector2;

// The two frames differ in both size and shape, so a resulting scale tells which of them was
// measured.
const char* const kAtlas = R"(<ImageList imgSize="64 64" file="/Sprites/plate_atlas.png" textureBasePath="/Sprites/plate/">
  <Image name="a.png" rect="0 0 8 4" offset="0 0"/>
  <Image name="b.png" rect="8 0 2 2" offset="0 0"/>
</ImageList>)";

// "test" is 8 x 4, "other" 2 x 2; "other" comes first, so the file makes it current.
const char* const kSpriteFile = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="other" playbackMode="loop" fps="4" loopCount="-1" textureBasePath="/Sprites/plate/" atlas="/Sprites/plate_atlas.xml">
    <Frame name="b.png"/>
  </Animation>
  <Animation name="test" playbackMode="loop" fps="4" loopCount="-1" textureBasePath="/Sprites/plate/" atlas="/Sprites/plate_atlas.xml">
    <Frame name="a.png"/>
  </Animation>
</Sprite>)";

std::string objectFile(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<InteractiveObject>" + body + "</InteractiveObject>";
}

// A 2 x 2 square with a corner at the origin, which makes the expected box (0, 0) to (2, 2).
const char* const kSquare = R"(<Shapes><Shape><Point pos="0 0"/><Point pos="2 0"/><Point pos="2 2"/><Point pos="0 2"/></Shape></Shapes>)";

// Records the properties each setProperties call receives, in turn.
class RecordingObject : public InteractiveObject {
public:
    RecordingObject() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false) {}
    void setProperties(const Torvane::PropertyList& properties) override
    {
        // The list is copied before the base class applies it, so each entry keeps what that one
        // call received even when a later call overrides it.
        calls.push_back(properties);
        InteractiveObject::setProperties(properties);
    }
    std::vector<Torvane::PropertyList> calls;
    int finished = 0;

protected:
    // Counting the calls lets a test tell a load that finished once from one that finished twice
    // or not at all.
    void _initFinished() override { ++finished; }
};

// The callbacks arrive with an untyped pointer, so each handler must cast to the type its sender
// passes: the object itself for a load, a parameter struct for a defaults request. The callbacks
// hold the recorder's address, so it must stay in place while a request is pending.
struct LoadRecorder {
    std::vector<InteractiveObject*> loaded;
    std::vector<InteractiveObject::DefaultPropertiesParameters> defaults;
    void onLoaded(void* data) { loaded.push_back(static_cast<InteractiveObject*>(data)); }
    void onDefaults(void* data)
    {
        // Stored by value, so the record stays readable after the callback has returned.
        defaults.push_back(*static_cast<InteractiveObject::DefaultPropertiesParameters*>(data));
    }
    SharedPtr<Torvane::Callback> loadedCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<LoadRecorder>>(
            new Torvane::MemberCallback<LoadRecorder>(this, &LoadRecorder::onLoaded)));
    }
    SharedPtr<Torvane::Callback> defaultsCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<LoadRecorder>>(
            new Torvane::MemberCallback<LoadRecorder>(this, &LoadRecorder::onDefaults)));
    }
};

class InteractiveObjectLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::TextureManager::reset();
        InteractiveObject::resetDefaultPropertiesCallbacks();
        files.reset(new TestSupport::FreshMemoryFiles());
        files->add("/Sprites/plate_atlas.xml", kAtlas);
        files->add("/Sprites/plate.xml", kSpriteFile);
    }
    void TearDown() override
    {
        // The registered callbacks may point at recorders that were locals of the test body and
        // are gone by now; they must not reach the next test.
        InteractiveObject::resetDefaultPropertiesCallbacks();
        Torvane::TextureManager::reset();
    }

    RecordingObject& load(const std::string& body, const Torvane::PropertyList& level = Torvane::PropertyList(),
                          const std::string& path = "/Objects/thing.hs")
    {
        // The body is always stored under this one name; path only chooses which file init()
        // opens.
        files->add("/Objects/thing.hs", objectFile(body));
        // The former object is destroyed here, so a reference returned by an earlier load() ends
        // with the next one.
        object.reset(new RecordingObject());
        object->init(path, level, recorder.loadedCallback());
        return *object;
    }

    TestSupport::QuietLogger mQuiet{Torvane::Logger::SEVERITY_FATAL};
    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<RecordingObject> object;
    LoadRecorder recorder;
};

TEST_F(InteractiveObjectLoadTest, ShapesOnlyFileCompletesOnceWithItsBoxFromTheShapes)
{
    RecordingObject& o = load(kSquare);
    ASSERT_EQ(recorder.loaded.size(), 1u);
    EXPECT_EQ(recorder.loaded[0], &o);
    EXPECT_EQ(o.finished, 1);
    ASSERT_EQ(o.mShapes.size(), 1u);
    EXPECT_EQ(o.mShapes[0].size(), 4u);
    EXPECT_EQ(o.mGlobalShapes.size(), 1u);
    EXPECT_TRUE(o.mSprites.empty());
    EXPECT_EQ(o.mAABB.Min, Vector2(0, 0));
    EXPECT_EQ(o.mAABB.Max, Vector2(2, 2));
    EXPECT_EQ(o.mPendingLoads, 0);
}

TEST_F(InteractiveObjectLoadTest, SpritesAreScaledToTheirGridAndPlacedInTheirLists)
{
    // Of the five sprites, the first, third and fourth go to the front list in that order, and the
    // second goes to the background. The fourth names a file that does not exist yet still keeps
    // its place, the fifth has no filename and is dropped, and the Note element is passed over.
    RecordingObject& o = load(R"(<Sprites>
      <Sprite filename="/Sprites/plate.xml" pos="1 2" angle="90" gridSize="16 8"/>
      <Note/>
      <Sprite filename="/Sprites/plate.xml" pos="0 0" angle="0" gridSize="4 4" isBackground="yes" sizeRefAnim="test"/>
      <Sprite filename="/Sprites/plate.xml" pos="0 0" angle="0" gridSize="4 4" isBackground="1" visible="no"/>
      <Sprite filename="/Sprites/absent.xml" pos="0 0" angle="0" gridSize="3 5"/>
      <Sprite pos="0 0" angle="0" gridSize="3 5"/>
    </Sprites>)");
    // Several sprite files, one of them absent, still lead to a single completion.
    ASSERT_EQ(recorder.loaded.size(), 1u);
    EXPECT_TRUE(o.mShapes.empty());
    ASSERT_EQ(o.mSprites.size(), 3u) << "isBackground \"1\" is not a boolean word; the incomplete sprite is skipped";
    ASSERT_EQ(o.mBackgroundSprites.size(), 1u);

    Torvane::Sprite* front = o.mSprites[0].sprite;
    EXPECT_TRUE(o.mSprites[0].loaded);
    // The file makes "other" current, so a front sprite has been switched to "test" during
    // loading.
    EXPECT_EQ(front->getCurrentAnimation(), front->getAnimation("test"));
    EXPECT_EQ(front->getLocalScale(), Vector2(2, 2)) << "16 x 8 grid over an 8 x 4 frame";
    EXPECT_EQ(front->getLocalPosition(), Vector2(1, 2));
    // The file gives the angle in degrees; the sprite holds it in radians, so 90 becomes pi / 2.
    EXPECT_NEAR(front->getLocalAngle(), 1.5707963f, 1e-5f);

    Torvane::Sprite* back = o.mBackgroundSprites[0].sprite;
    EXPECT_EQ(o.mBackgroundSprites[0].animName, "test");
    EXPECT_EQ(back->getCurrentAnimation(), back->getAnimation("other")) << "a background sprite keeps its file's";
    // The name from sizeRefAnim is stored but not measured here: over the 8 x 4 frame of "test"
    // the scale would be (0.5, 1).
    EXPECT_EQ(back->getLocalScale(), Vector2(2, 2)) << "4 x 4 grid over the 2 x 2 frame";

    EXPECT_FALSE(o.mSprites[1].sprite->mVisible);
    EXPECT_EQ(o.mSprites[2].sprite->getLocalScale(), Vector2(3, 5)) << "no frame: the grid size stays the scale";

    // No shapes: the box comes from the sprites' frames.
    EXPECT_TRUE(o.mAABB.Valid);
    // The 2 x 2 frame at scale 2 gives 4 x 4, whereas the first front sprite would give 16 x 8.
    // Indices count the background sprites before the front ones.
    EXPECT_EQ(o.getSpriteWorldSizeAt(0), Vector2(4, 4)) << "index 0 is the background sprite";
}

TEST_F(InteractiveObjectLoadTest, PropertiesApplyInDocumentOrderAndTheLevelWins)
{
    Torvane::PropertyList level;
    level.setValueForKey("MaxDragVelocity", Torvane::Property("7"));
    // The shapes sit between two property blocks, so the test also shows that a later block is
    // still applied after them.
    RecordingObject& o = load(R"(<DefaultProperties>
        <Property name="MaxDragVelocity" value="5"/><Property name="GravityScale" value="2"/>
      </DefaultProperties>
      <Shapes><Shape><Point pos="3"/><Point/><Point pos="1 1"/></Shape></Shapes>
      <DefaultProperties><Property name="GravityScale" value="3"/></DefaultProperties>)",
                              level);
    // One call for each block of the file and a last one for the level. GravityScale therefore
    // goes from 2 to 3, and the level's 7 replaces the file's 5.
    ASSERT_EQ(o.calls.size(), 3u);
    EXPECT_EQ(o.calls[0]["GravityScale"].asString(), "2");
    EXPECT_EQ(o.calls[1]["GravityScale"].asString(), "3");
    EXPECT_EQ(o.calls[2]["MaxDragVelocity"].asString(), "7");
    EXPECT_EQ(o.mGravityScale, 3.0f);
    EXPECT_EQ(o.mMaxDragVelocity, 7.0f);
    ASSERT_EQ(o.mShapes.size(), 1u);
    ASSERT_EQ(o.mShapes[0].size(), 2u) << "a Point without pos is skipped";
    // A missing second number reads as 0.
    EXPECT_EQ(o.mShapes[0][0], Vector2(3, 0));

    recorder.defaults.clear();
    // This request needs no object and knows nothing of the level, so MaxDragVelocity comes back
    // as the file's own 5, not 7.
    InteractiveObject::getDefaultProperties("/Objects/thing.hs", recorder.defaultsCallback());
    ASSERT_EQ(recorder.defaults.size(), 1u);
    EXPECT_EQ(recorder.defaults[0].path, "/Objects/thing.hs");
    EXPECT_EQ(recorder.defaults[0].properties["GravityScale"].asString(), "3") << "merged, the later wins";
    EXPECT_EQ(recorder.defaults[0].properties["MaxDragVelocity"].asString(), "5");
}

TEST_F(InteractiveObjectLoadTest, UnreadableOrRefusedFilesCompleteEmptyOnce)
{
    files->add("/Objects/wrong_root.hs", "<Object><Shapes/></Object>");
    files->add("/Objects/garbage.hs", "<InteractiveObject><Shapes>");
    // Valid content is registered under this name and the next, so an empty result means the path
    // was refused, not that the file was missing or broken.
    files->add("/Objects/../Objects/thing.hs", objectFile(kSquare));
    files->add("/Objects/thing.xml", objectFile(kSquare));
    const char* const paths[] = {"/Objects/absent.hs", "/Objects/wrong_root.hs", "/Objects/garbage.hs",
                                 "/Objects/../Objects/thing.hs", "/Objects/thing.xml", "/Objects\\thing.hs"};
    for (const char* path : paths) {
        LoadRecorder local;
        RecordingObject o;
        // A failed load still reports the object and runs the finishing step once, so whoever
        // waits for it is not left hanging. No setProperties call is made in these cases.
        o.init(path, Torvane::PropertyList(), local.loadedCallback());
        ASSERT_EQ(local.loaded.size(), 1u) << path;
        EXPECT_EQ(local.loaded[0], &o) << path;
        EXPECT_TRUE(o.mShapes.empty()) << path;
        EXPECT_TRUE(o.calls.empty()) << path;
        EXPECT_EQ(o.finished, 1) << path;
    }
    // The path with ".." is turned down before its file is read.
    EXPECT_EQ(files->readsOf("/Objects/../Objects/thing.hs"), 0);

    LoadRecorder defaults;
    for (const char* path : paths)
        InteractiveObject::getDefaultProperties(path, defaults.defaultsCallback());
    // Unlike init(), a defaults request that fails never calls back, so a caller must not count on
    // an answer.
    EXPECT_TRUE(defaults.defaults.empty());
}

TEST_F(InteractiveObjectLoadTest, ASecondDefaultsRequestReplacesTheFirstCallback)
{
    files->add("/Objects/thing.hs", objectFile(R"(<DefaultProperties><Property name="Mute" value="1"/></DefaultProperties>)"));
    // Deferred files hold back their answers until deliver(), which leaves both requests pending
    // together.
    files->deferred = true;
    LoadRecorder first, second;
    InteractiveObject::getDefaultProperties("/Objects/thing.hs", first.defaultsCallback());
    InteractiveObject::getDefaultProperties("/Objects/thing.hs", second.defaultsCallback());
    files->deliver();
    EXPECT_TRUE(first.defaults.empty());
    // Both reads are answered, but the callback is not kept for each request: the second recorder
    // has taken the first one's place and receives both answers.
    EXPECT_EQ(second.defaults.size(), 2u);
}

TEST(InteractiveObjectKeys, BaseKeysReadTheirWords)
{
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one table check different flags of the object.
        bool InteractiveObject::*flag;
        bool expected;
    };
    // The keys do not read numbers alike. NoPulse is inverted, so "1" clears mPulse;
    // IgnoreInEditorObjectSelect accepts "1" but not "2"; Draggable is already set by "3".
    const Case cases[] = {
        {"NoPulse", "1", &InteractiveObject::mPulse, false},
        {"NoPulse", "0", &InteractiveObject::mPulse, true},
        {"FluidsCollide", "0", &InteractiveObject::mFluidsCollide, false},
        {"IgnoreInEditorObjectSelect", "1", &InteractiveObject::mIgnoreInEditorObjectSelect, true},
        {"IgnoreInEditorObjectSelect", "2", &InteractiveObject::mIgnoreInEditorObjectSelect, false},
        {"Draggable", "3", &InteractiveObject::mDraggable, true},
        {"ClearMaterialGrid", "1", &InteractiveObject::mClearMaterialGrid, true},
        {"Interactive", "1", &InteractiveObject::mInteractive, true},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one key's effect out of the next.
        InteractiveObject o(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
        Torvane::PropertyList list;
        list.setValueForKey(c.key, Torvane::Property(c.value));
        o.setProperties(list);
        EXPECT_EQ(o.*c.flag, c.expected) << c.key << " " << c.value;
        // Besides setting the flag, the object keeps the original text under its key.
        EXPECT_EQ(o.mProperties[c.key].asString(), c.value);
    }

    struct Platinum {
        const char* text;
        InteractiveObject::PlatinumType type;
    };
    // Letter case is ignored for the platinum words, and an unknown word such as "gold" falls back
    // to both.
    for (const Platinum& p : {Platinum{"Normal", InteractiveObject::PT_NORMAL},
                              Platinum{"PLATINUM", InteractiveObject::PT_PLATINUM},
                              Platinum{"gold", InteractiveObject::PT_BOTH}}) {
        InteractiveObject o(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
        Torvane::PropertyList list;
        list.setValueForKey("PlatinumType", Torvane::Property(p.text));
        o.setProperties(list);
        EXPECT_EQ(o.mPlatinumType, p.type) << p.text;
    }
    EXPECT_EQ(InteractiveObject::platinumTypeToStr(7), "both");
    EXPECT_EQ(InteractiveObject::strToMoveEase("out"), InteractiveObject::ME_OUT);
    // Ease words are matched with their case, so "Out" is unknown and falls back to linear.
    EXPECT_EQ(InteractiveObject::strToMoveEase("Out"), InteractiveObject::ME_LINEAR);
}

TEST(InteractiveObjectDrag, ADragNeverMovesFasterThanTheCapTimesTheDrag)
{
    InteractiveObject o(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    Torvane::PropertyList list;
    list.setValueForKey("Draggable", Torvane::Property("1"));
    list.setValueForKey("VelDamping", Torvane::Property("1"));
    o.setProperties(list);
    o.handleTouchDown(Vector2(1, 1));
    o.handleTouchMoved(Vector2(1, 1), Vector2(0, 0));
    // A jump of 1000 units within one frame is far above the cap, so the cap decides the speed.
    o.handleTouchMoved(Vector2(1001, 1), Vector2(1000, 0));
    const float dt = 1.0f / 60.0f;
    o.update(dt);
    // No MaxDragVelocity is set, so the cap is 80. Times 0.9 this gives a velocity of 72, and one
    // 1/60 s frame moves the object 1.2 units.
    EXPECT_NEAR(o.mVelocity.x, 80.0f * 0.9f, 1e-3f);
    EXPECT_NEAR(o.getLocalPosition().x, 80.0f * 0.9f * dt, 1e-4f);

    // The same touches on an object without the Draggable key, as the counterpart to the case
    // above.
    InteractiveObject fixed(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    fixed.handleTouchDown(Vector2(1, 1));
    fixed.handleTouchMoved(Vector2(1, 1), Vector2(0, 0));
    fixed.handleTouchMoved(Vector2(1001, 1), Vector2(1000, 0));
    fixed.update(dt);
    EXPECT_EQ(fixed.getLocalPosition(), Vector2(0, 0)) << "not draggable: touches do nothing";
}

} // namespace
