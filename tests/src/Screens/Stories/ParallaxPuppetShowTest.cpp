/*
 * Feeds small XML scripts to the puppet show and checks what the reader stores and what the show
 * does as time passes. Scripts go through one helper that writes them to an in-memory file and
 * initialises a show from it, after which tests look straight at the show's fields. Playback tests
 * then call start and step update by hand, so cue windows, animation positions and camera state
 * follow from known times. Several tests pin down fallbacks: which bad values are replaced by a
 * default and which drop their entry.
 */
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Graphics/Sprite.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "SceneGraph/DrawableNode.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Logger.h"
#include "support/LogLines.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rururuvo::ParallaxPuppetShow;

// Sprite elements named here have a node without needing a texture.
std::string sprite(const std::string& name, const std::string& extra = "")
{
    // The extra text is pasted in as raw attributes, so it must be well-formed XML by itself. The
    // position is written here because an element without one is skipped.
    return "<Element type=\"sprite\" name=\"" + name + "\" pos=\"0 0\" spriteFile=\"/Sprites/none.sprite\" " +
           extra + "/>";
}

// Gives each test fresh in-memory files and a 320 by 480 screen, the size from which default
// cameras and aspect ratios are worked out. The log level is raised to fatal because many scripts
// here are incomplete on purpose, and it is restored on teardown.
class ParallaxPuppetShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::FileManager::reset();
        files = std::make_unique<TestSupport::MemoryFiles>(10);
    }
    void TearDown() override
    {
        // Curves are held by a global manager, so those read by the camera test are dropped before
        // the next test runs.
        Torvane::CurveManager::reset();
        files.reset();
        Torvane::FileManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSeverity;
    }

    // Writes the body under the given root to one fixed path, replacing the previous script, and
    // initialises a show from it. The result may be a show that did not load, so callers check
    // mLoaded where it matters.
    std::unique_ptr<ParallaxPuppetShow> load(const std::string& body, const std::string& root = "PuppetShow")
    {
        files->add("/PuppetShows/t.ps", "<" + root + ">" + body + "</" + root + ">");
        auto show = std::make_unique<ParallaxPuppetShow>();
        show->init("/PuppetShows/t.ps");
        return show;
    }

    std::unique_ptr<TestSupport::MemoryFiles> files;
    int32_t mSeverity = 0;
};

TEST_F(ParallaxPuppetShowTest, ReaderMapsWordsAndSizesAsTheFormatSays)
{
    // Words match without regard to case, and an unknown or empty word falls back to 1, the same
    // value as "fade".
    const struct {
        const char* word;
        int type;
    } transitions[] = {{"Wipe", 0}, {"FADE", 1}, {"block", 2}, {"slide", 1}, {"", 1}};
    for (const auto& c : transitions)
        EXPECT_EQ(ParallaxPuppetShow::_stringToTransitionType(c.word), c.type) << c.word;
    for (const char* word : {"Skeleton", "SKELETON", "skeleton"})
        EXPECT_EQ(ParallaxPuppetShow::_stringToElementType(word), ParallaxPuppetShow::ET_SKELETON) << word;
    // Anything that is not the skeleton word counts as a sprite, the empty string included.
    for (const char* word : {"sprite", "", "puppet"})
        EXPECT_EQ(ParallaxPuppetShow::_stringToElementType(word), ParallaxPuppetShow::ET_SPRITE) << word;

    // "size" beats "height", which beats "width"; the screen is 320 x 480.
    const struct {
        // When one dimension is given, the other follows the screen's aspect: height 960 gives
        // width 960 * 320 / 480 = 640, and width 160 gives height 160 * 480 / 320 = 240. With no
        // size at all the camera covers the screen.
        const char* attributes;
        Torvane::Vector2 size;
    } cameras[] = {{"size=\"100 50\" height=\"960\"", {100.0f, 50.0f}},
                   {"height=\"960\" width=\"10\"", {640.0f, 960.0f}},
                   {"width=\"160\"", {160.0f, 240.0f}},
                   {"", {320.0f, 480.0f}}};
    for (const auto& c : cameras) {
        auto show = load(std::string("<Scene><Camera pos=\"5 6\" ") + c.attributes + "/></Scene>");
        EXPECT_EQ(show->mCamera.getPosition(), Torvane::Vector2(5.0f, 6.0f)) << c.attributes;
        EXPECT_EQ(show->mCamera.getSize(), c.size) << c.attributes;
        // The height used with camera curves starts out equal to the camera's height, whichever
        // attribute it came from.
        EXPECT_EQ(show->mCameraCurveHeight, c.size.y) << c.attributes;
        EXPECT_TRUE(show->mLoaded);
    }
}

TEST_F(ParallaxPuppetShowTest, ReaderFillsTheRecordsAndSkipsIncompleteEntries)
{
    // One script covers several rules at once: sections out of order, an element without a
    // position between two complete ones, a camera move without a time, a transition with a
    // property, two cues at the same time, and colour parts outside 0 to 255.
    auto show = load("<Choreography><ElementAnimation name=\"early\" element=\"a\">"
                     "<Movement time=\"0\" startPos=\"0 0\" endPos=\"1 1\" duration=\"1\"/></ElementAnimation>"
                     "</Choreography>"
                     "<Elements>" +
                     sprite("a", "scale=\"2\" depth=\"0.5\" layer_bias=\"3\"") +
                     "<Element type=\"sprite\" name=\"nopos\" spriteFile=\"/Sprites/none.sprite\"/>" + sprite("b") +
                     "</Elements>"
                     "<CameraMoves><CameraMove time=\"1\" startPos=\"3 4\" duration=\"2\"/>"
                     "<CameraMove startPos=\"3 4\" duration=\"2\"/></CameraMoves>"
                     "<Transitions><Transition time=\"2\" type=\"block\" duration=\"0.5\">"
                     "<Property name=\"pause\" value=\"0.2\"/></Transition></Transitions>"
                     "<AnimationCues><Cue time=\"1\" element=\"a\" name=\"x\"/><Cue time=\"1\" element=\"b\" "
                     "name=\"y\"/></AnimationCues>"
                     "<ColorCues><Cue time=\"3\" element=\"a\" color=\"300 20 -5\"/></ColorCues>");
    ASSERT_EQ(show->mElements.size(), 2u) << "no \"pos\": skipped, the next one read";
    const ParallaxPuppetShow::ShowElement& a = show->mElements.find("a")->second;
    EXPECT_EQ(a.node->getLocalScale(), Torvane::Vector2(2.0f, -0.0f)) << "\"2\" reads as (2, 0), y negated";
    EXPECT_FLOAT_EQ(a.depth, 0.5f);
    EXPECT_EQ(a.layerBias, 3);
    EXPECT_EQ(a.animations, nullptr) << "a Choreography before its Elements animates nothing";

    // The second move has no time and is left out; the first one stays.
    ASSERT_EQ(show->mCameraMoves.size(), 1u);
    const ParallaxPuppetShow::CameraMove& move = show->mCameraMoves.begin()->second;
    // Without an "endPos" the move ends where it starts, and a width that was not given is stored
    // as -1.
    EXPECT_EQ(move.endPos, Torvane::Vector2(3.0f, 4.0f));
    EXPECT_EQ(move.startWidth, -1.0f);
    EXPECT_EQ(move.endWidth, -1.0f);

    ASSERT_EQ(show->mTransitions.size(), 1u);
    EXPECT_EQ(show->mTransitions.begin()->second.type, 2);
    // Transition properties are kept as the text from the script; nothing has turned "0.2" into a
    // number here.
    EXPECT_EQ(show->mTransitions.begin()->second.properties.getValueForKey("pause")->asString(), "0.2");

    ASSERT_EQ(show->mAnimationCues.size(), 2u);
    EXPECT_EQ(show->mAnimationCues.begin()->second.element, "a") << "equal times keep document order";
    // Colour parts are clamped: 300 becomes 255 and -5 becomes 0. With three parts given, alpha is
    // 255.
    EXPECT_EQ(show->mColorCues.begin()->second.color, Torvane::Color(255, 20, 0, 255));
}

TEST_F(ParallaxPuppetShowTest, AWrongRootOrABrokenDocumentNeverLoads)
{
    // The root name is compared with regard to case, unlike the type words, so "puppetshow" is
    // refused just as "Show" is.
    for (const std::string& root : {std::string("puppetshow"), std::string("Show")}) {
        auto show = load("<Elements>" + sprite("a") + "</Elements>", root);
        EXPECT_FALSE(show->mLoaded) << root;
        EXPECT_TRUE(show->mElements.empty());
        // The pending load is not counted down when the root is wrong, so the later start has
        // nothing to play and update keeps returning true.
        EXPECT_EQ(show->mPendingLoads, 1);
        show->start();
        EXPECT_TRUE(show->update(1.0f)) << "a show stuck in loading keeps its owner waiting";
    }
    // The tags are left open, so this fails in parsing, before any root name could be accepted.
    files->add("/PuppetShows/t.ps", "<PuppetShow><Elements>");
    ParallaxPuppetShow show;
    show.init("/PuppetShows/t.ps");
    EXPECT_FALSE(show.mLoaded);
}

TEST_F(ParallaxPuppetShowTest, MovementsMustFollowOneAnotherOrAreDropped)
{
    // The first movement ends at 1, so the one at 0.5 overlaps it and is dropped, as is the one
    // with no duration. The movement at 2 survives and ends at 3, which gives the length. Dropping
    // the empty one also leaves time 2 free for it.
    auto show = load("<Elements>" + sprite("a") +
                     "</Elements><Choreography><ElementAnimation name=\"walk\" element=\"a\">"
                     "<Movement time=\"0\" startPos=\"0 0\" endPos=\"10 0\" duration=\"1\"/>"
                     "<Movement time=\"0.5\" startPos=\"0 0\" endPos=\"20 0\" duration=\"1\"/>"
                     "<Movement time=\"2\" startPos=\"10 0\" endPos=\"10 0\" duration=\"0\"/>"
                     "<Movement time=\"2\" startPos=\"10 0\" endPos=\"30 0\" duration=\"1\"/>"
                     "</ElementAnimation></Choreography>"
                     "<AnimationCues><Cue time=\"0.001\" element=\"a\" name=\"walk\"/></AnimationCues>");
    const ParallaxPuppetShow::ShowElement& a = show->mElements.find("a")->second;
    ASSERT_NE(a.animations, nullptr);
    Torvane::Animation* walk = a.animations->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getLength(), 3.0f) << "the overlapping and the empty movement are dropped";
    show->start();
    // The cue at 0.001 fires inside this step, yet the animation advances by the whole 0.5:
    // halfway from 0 to 10 is 5. Had it lost the 0.001, x would be 4.99 and miss the tolerance.
    show->update(0.5f);
    EXPECT_NEAR(a.node->getLocalPosition().x, 5.0f, 1e-3f);
    // The animation is now at 2.5, halfway through the movement from 10 to 30, so x is 20.
    show->update(2.0f);
    EXPECT_NEAR(a.node->getLocalPosition().x, 20.0f, 1e-3f);
}

TEST_F(ParallaxPuppetShowTest, LayersComeFromDepthsAboveTheLowestWholeOffset)
{
    // The lowest depth, -2.5, gives a whole offset of -2. A layer is the depth above that offset
    // times 100, plus the bias: -0.5 gives -50, 2 gives 200, and 2.4 gives 240 + 2 = 242.
    auto show = load("<Elements>" + sprite("back", "depth=\"-2.5\"") + sprite("mid", "depth=\"0\"") +
                     sprite("front", "depth=\"0.4\" layer_bias=\"2\"") + "</Elements>");
    ASSERT_TRUE(show->mLoaded);
    EXPECT_EQ(show->mElements.find("back")->second.node->getLayer(), -50);
    EXPECT_EQ(show->mElements.find("mid")->second.node->getLayer(), 200);
    EXPECT_EQ(show->mElements.find("front")->second.node->getLayer(), 242);

    // With the lowest depth between 0 and 1 the offset is zero, so 0.25 gives layer 25.
    auto positive = load("<Elements>" + sprite("a", "depth=\"0.25\"") + "</Elements>");
    EXPECT_EQ(positive->mElements.find("a")->second.node->getLayer(), 25);
}

// Numbers a hostile script may carry: each is refused by name, leaving the
// attribute's default or skipping the entry it is required by, and the show
// still loads with whole layers. "-1e39" overflows a float to -inf, which
// used to reach the float-to-int layer conversion.
TEST_F(ParallaxPuppetShowTest, NumbersOutOfRangeAreRefusedByName)
{
    using Show = ParallaxPuppetShow;
    // One row of the table: the entry and attribute names expected in the log message, the script,
    // a check that the rest of the show came through, and the values to try. The default values
    // cover float overflow, infinity, not-a-number and finite numbers that are too large; a row
    // may give its own list.
    struct Case {
        const char* entry;
        const char* attribute;
        // The script with the bad value in place of "@".
        std::string body;
        std::function<bool(const Show&)> kept;
        // Whole numbers read only their leading digits: "1e39" reads as 1.
        std::vector<const char*> values = {"-1e39", "1e39", "inf", "-nan", "2e6", "-3000000000"};
    };
    // Returns null for an absent element, so a check can tell an entry that was skipped from one
    // that kept its default.
    const auto element = [](const Show& s) -> const Show::ShowElement* {
        auto it = s.mElements.find("a");
        return it == s.mElements.end() ? nullptr : &it->second;
    };
    // Tells by its length whether the animation kept just its first movement. The comparison is
    // exact because that movement runs from 0 to 1, and anything added at time 2 would make it
    // longer.
    const auto movedTo = [](const Show& s, float x) {
        auto it = s.mElements.find("a");
        Torvane::Animation* walk = it->second.animations ? it->second.animations->getAnimation("walk") : nullptr;
        return walk && walk->getLength() == x;
    };
    // The opening tags are shared and left open; the scripts that use them add further entries and
    // close both.
    const std::string walk = "<Choreography><ElementAnimation name=\"walk\" element=\"a\">";
    const std::string firstStep = "<Movement time=\"0\" startPos=\"0 0\" endPos=\"1 0\" duration=\"1\"/>";
    // Rows fall into two kinds. A bad optional value leaves the default, such as depth 0 or
    // duration -1; a bad required one, such as an element's position or a cue's time, drops the
    // entry. Where one part of a pair is bad the whole pair is refused: scale "2 @" leaves (1,
    // -1), without the 2, and camera size "100 @" leaves 320 by 480. The checks capture the
    // helpers by reference, which works because they are called within this test.
    const Case cases[] = {
        {"Element", "depth", "<Elements>" + sprite("a", "depth=\"@\"") + "</Elements>",
         [&](const Show& s) { return element(s) && element(s)->depth == 0.0f && element(s)->node->getLayer() == 0; }},
        {"Element", "layer_bias", "<Elements>" + sprite("a", "layer_bias=\"@\"") + "</Elements>",
         [&](const Show& s) { return element(s) && element(s)->layerBias == 0; },
         {"2000000", "-3000000000", "99999999999999999999"}},
        {"Element", "angle", "<Elements>" + sprite("a", "angle=\"@\"") + "</Elements>",
         [&](const Show& s) { return element(s) && element(s)->node->getLocalAngle() == 0.0f; }},
        {"Element", "scale", "<Elements>" + sprite("a", "scale=\"2 @\"") + "</Elements>",
         [&](const Show& s) { return element(s) && element(s)->node->getLocalScale() == Torvane::Vector2(1, -1); }},
        {"Element", "pos",
         "<Elements><Element type=\"sprite\" name=\"a\" pos=\"@ 0\" spriteFile=\"/Sprites/none.sprite\"/></Elements>",
         [&](const Show& s) { return element(s) == nullptr; }},
        {"Element", "size",
         "<Elements><Element type=\"sprite\" name=\"a\" pos=\"0 0\" spriteImage=\"/Textures/none.png\" "
         "size=\"@ 4\"/></Elements>",
         [&](const Show& s) { return element(s) && element(s)->node; }},
        {"Camera", "pos", "<Scene><Camera pos=\"@ 1\" height=\"960\"/></Scene>",
         [](const Show& s) { return s.mCamera.getPosition() == Torvane::Vector2(0, 0); }},
        {"Camera", "size", "<Scene><Camera pos=\"1 1\" size=\"100 @\"/></Scene>",
         [](const Show& s) { return s.mCamera.getSize() == Torvane::Vector2(320, 480); }},
        {"Camera", "height", "<Scene><Camera pos=\"1 1\" height=\"@\"/></Scene>",
         [](const Show& s) { return s.mCamera.getSize() == Torvane::Vector2(320, 480); }},
        {"Camera", "width", "<Scene><Camera pos=\"1 1\" width=\"@\"/></Scene>",
         [](const Show& s) { return s.mCameraCurveHeight == 480.0f; }},
        {"Duration", "value", "<Scene><Duration value=\"@\"/></Scene>",
         [](const Show& s) { return s.mDuration == -1.0f; }},
        {"CameraMove", "time", "<CameraMoves><CameraMove time=\"@\" startPos=\"0 0\" duration=\"1\"/></CameraMoves>",
         [](const Show& s) { return s.mCameraMoves.empty(); }},
        {"CameraMove", "duration",
         "<CameraMoves><CameraMove time=\"1\" startPos=\"0 0\" duration=\"@\"/></CameraMoves>",
         [](const Show& s) { return s.mCameraMoves.empty(); }},
        {"CameraMove", "endPos",
         "<CameraMoves><CameraMove time=\"1\" startPos=\"3 4\" endPos=\"0 @\" duration=\"1\"/></CameraMoves>",
         [](const Show& s) { return s.mCameraMoves.begin()->second.endPos == Torvane::Vector2(3, 4); }},
        {"CameraMove", "endWidth",
         "<CameraMoves><CameraMove time=\"1\" startPos=\"0 0\" endWidth=\"@\" duration=\"1\"/></CameraMoves>",
         [](const Show& s) { return s.mCameraMoves.begin()->second.endWidth == -1.0f; }},
        {"Transition", "duration",
         "<Transitions><Transition time=\"1\" type=\"fade\" duration=\"@\"/></Transitions>",
         [](const Show& s) { return s.mTransitions.empty(); }},
        {"Cue", "time", "<AnimationCues><Cue time=\"@\" element=\"a\" name=\"x\"/></AnimationCues>",
         [](const Show& s) { return s.mAnimationCues.empty(); }},
        {"Cue", "time", "<ColorCues><Cue time=\"@\" element=\"a\" color=\"1 2 3\"/></ColorCues>",
         [](const Show& s) { return s.mColorCues.empty(); }},
        {"Movement", "endPos",
         "<Elements>" + sprite("a") + "</Elements>" + walk + firstStep +
             "<Movement time=\"2\" startPos=\"0 0\" endPos=\"@ 0\" duration=\"1\"/></ElementAnimation></Choreography>",
         [&](const Show& s) { return movedTo(s, 1.0f); }},
        {"Movement", "duration",
         "<Elements>" + sprite("a") + "</Elements>" + walk + firstStep +
             "<Movement time=\"2\" startPos=\"0 0\" endPos=\"1 0\" duration=\"@\"/></ElementAnimation></Choreography>",
         [&](const Show& s) { return movedTo(s, 1.0f); }},
        {"SpriteAnimation", "time",
         "<Elements>" + sprite("a") + "</Elements>" + walk + firstStep +
             "<SpriteAnimation time=\"@\" anim=\"x\" loop=\"true\"/></ElementAnimation></Choreography>",
         [&](const Show& s) { return movedTo(s, 1.0f); }},
    };
    for (const Case& c : cases) {
        for (const char* value : c.values) {
            // The row's script is copied so that its placeholder is still there for the next
            // value. A script without an "@" would make replace throw std::out_of_range.
            std::string body = c.body;
            body.replace(body.find('@'), 1, value);
            SCOPED_TRACE(std::string(c.entry) + " " + c.attribute + "=" + value);
            // The fixture's fatal level would swallow the refusal, so errors are let through for
            // this one load and shut off again afterwards.
            Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
            const std::filesystem::path logFile = std::filesystem::temp_directory_path() / "puppet_show_numbers.log";
            // The capture has to start before the load and be released before its file is removed,
            // since the message is written while the script is read.
            TestSupport::StderrCapture capture(logFile);
            auto show = load(body);
            const std::string log = capture.release();
            std::filesystem::remove(logFile);
            Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
            // The message must name the script, the entry and the attribute in this form, for
            // example: /PuppetShows/t.ps: Element "depth" value "
            const size_t line = log.find(std::string("/PuppetShows/t.ps: ") + c.entry + " \"" + c.attribute + "\" value \"");
            EXPECT_NE(line, std::string::npos) << log;
            if (line != std::string::npos) {
                // The value is looked for on that same line, so another message quoting it does
                // not count. If no newline follows, substr stops at the end of the log.
                EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(value), std::string::npos) << log;
            }
            EXPECT_TRUE(c.kept(*show));
            EXPECT_TRUE(show->mLoaded);
            // Depths feed the layer numbers, so a bad one that slipped through would show up here
            // as a huge layer.
            for (const auto& [name, e] : show->mElements) {
                if (e.node) {
                    EXPECT_LT(std::abs(e.node->getLayer()), 1000) << name;
                }
            }
        }
    }
}

TEST_F(ParallaxPuppetShowTest, CuesFireOnceInTheWindowThatCoversThem)
{
    // Cue times are out of order, two fall on 0.3, one names an animation the element lacks and
    // one an element that does not exist. Both animations hold still at one place, so the name of
    // the current one tells which cue came last.
    auto show = load("<Scene><Duration value=\"10\"/></Scene><Elements>" + sprite("a") +
                     "</Elements><Choreography>"
                     "<ElementAnimation name=\"one\" element=\"a\"><Movement time=\"0\" startPos=\"1 0\" "
                     "endPos=\"1 0\" duration=\"5\"/></ElementAnimation>"
                     "<ElementAnimation name=\"two\" element=\"a\"><Movement time=\"0\" startPos=\"2 0\" "
                     "endPos=\"2 0\" duration=\"5\"/></ElementAnimation></Choreography>"
                     "<AnimationCues><Cue time=\"0\" element=\"a\" name=\"two\"/>"
                     "<Cue time=\"0.3\" element=\"a\" name=\"two\"/><Cue time=\"0.2\" element=\"a\" name=\"one\"/>"
                     "<Cue time=\"0.3\" element=\"a\" name=\"one\"/><Cue time=\"0.4\" element=\"a\" name=\"none\"/>"
                     "<Cue time=\"0.4\" element=\"ghost\" name=\"one\"/></AnimationCues>"
                     "<ColorCues><Cue time=\"0.001\" element=\"a\" color=\"10 20 30\"/></ColorCues>"
                     "<Transitions><Transition time=\"0.1\" type=\"wipe\" duration=\"1\"/>"
                     "<Transition time=\"0.2\" type=\"fade\" duration=\"1\"/></Transitions>");
    // The cast holds because this element was declared with type "sprite".
    auto* a = static_cast<Torvane::Sprite*>(show->mElements.find("a")->second.node);
    Torvane::AnimationManager* animations = show->mElements.find("a")->second.animations;
    // A marker colour: it changes only if a colour cue writes to the sprite, so resetting it later
    // shows whether the cue fires again.
    a->mColor = Torvane::Color(1, 1, 1, 1);
    show->start();
    EXPECT_EQ(animations->getCurrentAnimation(), nullptr) << "a cue at 0 never fires";

    // A window leaves out its start and includes its end. This one reaches exactly 0.001 and fires
    // the colour cue; the next starts at 0.001 and does not repeat it.
    EXPECT_TRUE(show->update(0.001f));
    EXPECT_EQ(a->mColor, Torvane::Color(10, 20, 30, 255)) << "0.001 fires in the first update";
    a->mColor = Torvane::Color(1, 1, 1, 1);

    // One update over all of them: by time, equal times in document order; a
    // name the element lacks and an unknown element do nothing.
    show->update(0.5f);
    ASSERT_NE(animations->getCurrentAnimation(), nullptr);
    // Applied by time the cues run "one" at 0.2, "two" at 0.3, then "one" at 0.3, so the last in
    // document order wins the tie. The two at 0.4 change nothing.
    EXPECT_EQ(animations->getCurrentAnimation()->getName(), "one");
    EXPECT_EQ(a->mColor, Torvane::Color(1, 1, 1, 1)) << "fired once only";
    EXPECT_NE(show->mTransition, nullptr) << "of two transitions the last runs";

    EXPECT_TRUE(show->update(9.0f));
    // 0.001 + 0.5 + 9 stays below the duration of 10, so the show still plays; the next step of 1
    // crosses it.
    EXPECT_FLOAT_EQ(show->mTime, 9.501f);
    EXPECT_TRUE(show->update(1.0f)) << "true in the update that crosses the end";
    EXPECT_FALSE(show->mPlaying);
    // The false comes one update after the end, so an owner polling update sees the finish on the
    // following call.
    EXPECT_FALSE(show->update(1.0f));
}

TEST_F(ParallaxPuppetShowTest, SkeletonAnimationsWithAnUnknownModeAreSkipped)
{
    // A real rig from the content tree: the mode reaches the animation player.
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    for (const char* mode : {"3", "-1", "7", "x"}) {
        auto show = load("<Scene><Duration value=\"4\"/></Scene><Elements>"
                         "<Element type=\"skeleton\" name=\"hero\" pos=\"0 0\" "
                         "skeletonFile=\"/Skeletons/pobble.skeleton\"/></Elements><Choreography>"
                         "<ElementAnimation name=\"enter\" element=\"hero\">"
                         "<SkeletonAnimation time=\"0\" anim=\"walk\" mode=\"" +
                         std::string(mode) +
                         "\"/><Movement time=\"0\" startPos=\"0 0\" endPos=\"1 0\" duration=\"2\"/>"
                         "</ElementAnimation></Choreography>"
                         "<AnimationCues><Cue time=\"0.01\" element=\"hero\" name=\"enter\"/></AnimationCues>");
        ASSERT_EQ(show->mElements.count("hero"), 1u) << mode;
        show->start();
        // The steps add up to 1.52, and the cue at 0.01 fires in the first. The movement covers
        // one unit in 2 seconds, so x is near 0.76, past the 0.5 asked for below.
        for (float dt : {0.02f, 0.5f, 1.0f})
            show->update(dt);
        const ParallaxPuppetShow::ShowElement& hero = show->mElements.find("hero")->second;
        ASSERT_NE(hero.animations, nullptr) << mode;
        EXPECT_GT(hero.node->getLocalPosition().x, 0.5f) << mode << ": the movement still plays";
    }
}

TEST_F(ParallaxPuppetShowTest, CameraMovesJumpAndQueueUnlessCurvesDriveTheCamera)
{
    // The same two moves are used twice: first by themselves, then together with camera curves.
    const std::string moves = "<CameraMoves><CameraMove time=\"0.1\" startPos=\"10 0\" endPos=\"20 0\" "
                              "duration=\"1\"/><CameraMove time=\"0.2\" startPos=\"50 0\" endPos=\"60 0\" "
                              "startWidth=\"160\" duration=\"1\"/></CameraMoves>";
    auto show = load(moves);
    show->start();
    // The window is fired directly, without update, so the jump can be seen before the controller
    // has moved the camera. It covers both times, 0.1 and 0.2.
    show->_fireCameraMoves(0.0f, 0.25f);
    EXPECT_EQ(show->mCamera.getPosition(), Torvane::Vector2(50.0f, 0.0f)) << "jumps to the second move's start";
    // The second move's start width of 160 sets the height by the screen's aspect: 160 * 480 / 320
    // = 240.
    EXPECT_EQ(show->mCamera.getSize(), Torvane::Vector2(160.0f, 240.0f));
    // Twenty steps of 0.5 make 10 seconds, far longer than the two one-second moves together. The
    // controller is stepped before the camera in each round.
    for (int step = 0; step < 20; ++step) {
        show->mCameraController.update(0.5f);
        show->mCamera.update(0.5f);
    }
    EXPECT_NEAR(show->mCamera.getPosition().x, 60.0f, 1e-3f) << "both queued, in order";

    // Both keys hold 7, so the curve gives the same value wherever it is sampled and the checks do
    // not depend on the exact time.
    files->add("/Curves/flat.xml", "<Curve type=\"linear\"><Keys><Key position=\"0\" value=\"7\"/>"
                                   "<Key position=\"2\" value=\"7\"/></Keys></Curve>");
    auto curves = load("<Scene><CameraCurves pos_x=\"/Curves/flat.xml\" pos_y=\"/Curves/flat.xml\" "
                       "height=\"/Curves/flat.xml\"/></Scene>" +
                       moves);
    curves->start();
    curves->update(0.25f);
    // The clock is now at 0.5, past both move times, so moves that were not muted would have fired
    // by now.
    curves->update(0.25f);
    // The moves are still read and stored; curves stop them from being applied, not from being
    // loaded.
    EXPECT_EQ(curves->mCameraMoves.size(), 2u);
    // Centre from the two position curves, height from the third, width by
    // the screen's aspect; the moves are muted.
    EXPECT_NEAR(curves->mCamera.getPosition().x, 7.0f, 1e-4f);
    EXPECT_NEAR(curves->mCamera.getPosition().y, 7.0f, 1e-4f);
    EXPECT_NEAR(curves->mCamera.getSize().x, 320.0f / 480.0f * 7.0f, 1e-4f);
    EXPECT_NEAR(curves->mCamera.getSize().y, 7.0f, 1e-4f);
}

TEST_F(ParallaxPuppetShowTest, StartBeforeLoadingAndPauseHoldTheClock)
{
    // Built by hand instead of through the helper, because start has to come before init here.
    ParallaxPuppetShow show;
    show.start();
    // With nothing loaded, start leaves a request behind, and init carries it out once the script
    // is in.
    EXPECT_TRUE(show.mStartRequested);
    files->add("/PuppetShows/t.ps", "<PuppetShow><Scene><Duration value=\"1\"/></Scene></PuppetShow>");
    show.init("/PuppetShows/t.ps");
    EXPECT_TRUE(show.mPlaying) << "starts as soon as it has loaded";
    show.update(0.5f);
    show.pause();
    // The 5 seconds are more than the whole duration of 1, so a clock that ran while paused would
    // have ended the show.
    show.update(5.0f);
    EXPECT_FLOAT_EQ(show.mTime, 0.5f);
    show.resume();
    // The clock goes on from 0.5, with none of the paused time added.
    show.update(0.25f);
    EXPECT_FLOAT_EQ(show.mTime, 0.75f);
}

} // namespace
