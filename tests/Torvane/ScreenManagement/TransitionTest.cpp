/*
 * Drives transitions without drawing and compares their phases, colours, positions and block grids
 * with values worked out by hand. Transitions come from TransitionLoader or are built directly,
 * get their keys through setup(), and then move only by the time passed to update(). Because
 * elapsed time adds up over the calls, the order and length of the steps in a test are part of
 * what it expects. The screen size, the loader's function list and the random seed are shared
 * state, which the fixture sets before each test.
 */
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Wipe.h"
#include "Utilities/PropertyList.h"
#include "Utilities/Random.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Torvane;
using ::testing::ElementsAreArray;

namespace {

// Steps of 1/32 s keep the clock exact.
constexpr float kStep = 1.0f / 32.0f;

// Fixes the screen at 320 by 480, so expected positions can be written as plain numbers: the
// centre is (160, 240). The loader is reset on both sides of a test because functions pushed onto
// its list would otherwise stay for later tests. Seeding Random keeps a run repeatable.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        TransitionLoader::reset();
        Random::seed(1234);
    }
    void TearDown() override
    {
        TransitionLoader::reset();
        ScreenCoord::sScreenSize = mSavedScreenSize;
    }

    Vector2 mSavedScreenSize;

    static std::unique_ptr<Transition> make(unsigned int type)
    {
        // createTransition returns a raw pointer that the caller has to delete, and null for a
        // type that nothing answers to. The unique_ptr covers both cases.
        return std::unique_ptr<Transition>(TransitionLoader::createTransition(type));
    }
};

// Names make a failed sequence readable in the test output. A value outside the four phases
// becomes "?", which matches no expected entry and so fails the comparison.
std::string describe(unsigned int phase)
{
    switch (phase) {
    case Transition::TP_IN:
        return "IN";
    case Transition::TP_MIDDLE:
        return "MIDDLE";
    case Transition::TP_OUT:
        return "OUT";
    case Transition::TP_DONE:
        return "DONE";
    }
    return "?";
}

// Continues from wherever the transition's clock stands, so a caller that wants a fresh run has to
// call setup() first.
std::vector<std::string> run(Transition& transition, int updates, float step)
{
    std::vector<std::string> phases;
    for (int i = 0; i < updates; ++i)
        phases.push_back(describe(transition.update(step)));
    return phases;
}

std::vector<std::string> repeat(const char* phase, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), phase);
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(TransitionTest, LoaderMakesTheFlatKindsAndNothingForUnknownTypes)
{
    EXPECT_NE(dynamic_cast<Transition_Wipe*>(make(TransitionLoader::TT_WIPE).get()), nullptr);
    EXPECT_NE(dynamic_cast<Transition_Fade*>(make(TransitionLoader::TT_FADE).get()), nullptr);
    EXPECT_NE(dynamic_cast<Transition_Block*>(make(TransitionLoader::TT_BLOCK).get()), nullptr);
    // Types without a built-in kind give null instead of falling back to a default transition.
    EXPECT_EQ(make(6).get(), nullptr);
    EXPECT_EQ(make(0xFFFFFFFFu).get(), nullptr);
}

TEST_F(TransitionTest, FactoriesAreAskedInOrderAndResetKeepsOnlyTheEngines)
{
    // The lambda must not capture anything if it is to convert to a plain function pointer, so the
    // counter is a static. It is set to 0 by hand because a static keeps its value when the test
    // is repeated in one process.
    static int sAsked = 0;
    sAsked = 0;
    TransitionLoader::mTransitionFunctions.push_back(SharedPtr<Callback>(new Callback([](void* data) {
        auto* params = static_cast<TransitionLoader::TransitionLoadParams*>(data);
        ++sAsked;
        if (params->type == 42 || params->type == TransitionLoader::TT_FADE)
            params->transition = new Transition_Wipe();
    })));
    // The added function would answer TT_FADE with a wipe, but the engine's own function stands
    // first and makes a fade. The count of 0 shows that asking stops at the first answer.
    EXPECT_NE(dynamic_cast<Transition_Fade*>(make(TransitionLoader::TT_FADE).get()), nullptr);
    EXPECT_EQ(sAsked, 0);
    EXPECT_NE(dynamic_cast<Transition_Wipe*>(make(42).get()), nullptr);
    EXPECT_EQ(sAsked, 1);

    // Type 42 is unknown again afterwards, and the one function left in the list is the engine's.
    TransitionLoader::reset();
    EXPECT_EQ(make(42).get(), nullptr);
    EXPECT_EQ(TransitionLoader::mTransitionFunctions.size(), 1u);
}

// One object is set up four times in a row, so this also checks that setup() restarts a finished
// transition. The run with no duration follows the one with a pause: if the 0.125 s were still in
// force, the third update at 0.09375 s could not be DONE yet.
TEST_F(TransitionTest, EveryFlatKindWalksThePhasesWithOneMiddle)
{
    PropertyList pause;
    pause.setValueForKey(Transition::tk_pauseLength, Property(0.125f));
    for (unsigned int type : {TransitionLoader::TT_WIPE, TransitionLoader::TT_FADE, TransitionLoader::TT_BLOCK}) {
        SCOPED_TRACE(type);
        auto transition = make(type);

        // 0.5 s: 7 covering updates, the 8th completes the cover and the 9th
        // reports the middle; done at 0.5 s (the 16th), or 0.125 s later
        // with the pause.
        transition->setup(0.5f);
        EXPECT_THAT(run(*transition, 18, kStep),
                    ElementsAreArray(concat({repeat("IN", 8), {"MIDDLE"}, repeat("OUT", 6), repeat("DONE", 3)})));

        transition->setup(0.5f, pause);
        EXPECT_THAT(run(*transition, 21, kStep),
                    ElementsAreArray(concat({repeat("IN", 8), {"MIDDLE"}, repeat("OUT", 10), repeat("DONE", 2)})));

        // No duration: covered at once, the middle still comes alone.
        transition->setup(0.0f);
        EXPECT_THAT(run(*transition, 4, kStep), ElementsAreArray({"IN", "MIDDLE", "DONE", "DONE"}));

        // A frame longer than the whole run cannot skip the middle.
        transition->setup(0.5f);
        EXPECT_THAT(run(*transition, 3, 10.0f), ElementsAreArray({"IN", "MIDDLE", "DONE"}));
    }
}

// The font position is given as a fraction of the screen: (0.25, 0.75) of 320 by 480 is (80, 360),
// and without the key it is the centre. A font that cannot be found leaves mFont null, yet the
// text settings are still taken over.
TEST_F(TransitionTest, CommonKeysSetPauseColourAndText)
{
    PropertyList list;
    list.setValueForKey("pauseLength", Property(0.25f));
    list.setValueForKey("color", Property(Color(10, 20, 30, 40)));
    list.setValueForKey("fontName", Property("no such font"));
    list.setValueForKey("fontText", Property("Loading"));
    list.setValueForKey("fontPosition", Property(Vector2(0.25f, 0.75f)));
    list.setValueForKey("fontScale", Property(2.0f));
    Transition_Wipe wipe;
    wipe.setup(1.0f, list);
    EXPECT_FLOAT_EQ(wipe.mPauseLength, 0.25f);
    EXPECT_EQ(wipe.mColor, Color(10, 20, 30, 40));
    EXPECT_EQ(wipe.mFont, nullptr);
    EXPECT_EQ(wipe.mFontText, "Loading");
    EXPECT_EQ(wipe.mFontPosition, Vector2(80.0f, 360.0f));
    EXPECT_FLOAT_EQ(wipe.mFontScale, 2.0f);
    EXPECT_EQ(wipe.mFontStartColor, Color(0, 0, 0, 0));
    EXPECT_EQ(wipe.mFontColor, Color::White);
    EXPECT_EQ(wipe.mFontCurrentColor, Color(0, 0, 0, 0));

    // The same object is set up again with fewer keys, so the position and the pause have to
    // return to their defaults and not keep the values of the first list.
    PropertyList bare;
    bare.setValueForKey("fontName", Property("no such font"));
    bare.setValueForKey("fontText", Property("x"));
    wipe.setup(1.0f, bare);
    EXPECT_EQ(wipe.mFontPosition, Vector2(160.0f, 240.0f));
    EXPECT_FLOAT_EQ(wipe.mPauseLength, 0.0f);
}

// Case does not matter for the known words, and a word that is neither left nor right, such as
// "middle", ends up centred.
TEST_F(TransitionTest, FontJustificationIgnoresCase)
{
    const std::pair<const char*, SpriteBatch::Justification> cases[] = {
        {"left", SpriteBatch::JUSTIFY_LEFT},   {"LEFT", SpriteBatch::JUSTIFY_LEFT},
        {"Left", SpriteBatch::JUSTIFY_LEFT},   {"Right", SpriteBatch::JUSTIFY_RIGHT},
        {"middle", SpriteBatch::JUSTIFY_CENTER}, {"", SpriteBatch::JUSTIFY_CENTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        PropertyList list;
        list.setValueForKey("fontName", Property("f"));
        list.setValueForKey("fontText", Property("t"));
        list.setValueForKey("fontJustification", Property(c.first));
        Transition_Fade fade;
        fade.setup(0.5f, list);
        EXPECT_EQ(fade.mFontJustification, c.second);
    }
}

// A flag is not a test for nonzero: 2, "yes" and the float 1.0 all count as false, while the
// string "1" is accepted like the integer.
TEST_F(TransitionTest, FlagKeysAreTrueOnlyForTheInteger1)
{
    const std::pair<Property, bool> cases[] = {
        {Property(1), true},         {Property("1"), true},   {Property(0), false},
        {Property(2), false},        {Property("yes"), false}, {Property(1.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.asString());
        PropertyList list;
        list.setValueForKey("fadeIn", c.first);
        list.setValueForKey("fadeOut", c.first);
        Transition_Fade fade;
        fade.setup(0.5f, list);
        EXPECT_EQ(fade.mIn, c.second);
        EXPECT_EQ(fade.mOut, c.second);
    }
    // Each kind reads its own keys only.
    PropertyList list;
    // A flag that is absent from the list counts as true, so the block's mIn stays set here
    // although fadeIn is 0.
    list.setValueForKey("fadeIn", Property(0));
    Transition_Block block;
    block.setup(0.5f, list);
    EXPECT_TRUE(block.mIn);
}

// The pause is added to the 0.5 s: covering ends at 0.25 s, uncovering starts at 0.35 s and the
// end is at 0.6 s. At 0.34 s the phase is already OUT while the colour is still full. At 0.475 s
// half of the fade out is done: the change of -127.5 is cut to -127, which leaves 128 and not 127.
TEST_F(TransitionTest, FadeColoursFollowTheTimingTable)
{
    PropertyList list;
    list.setValueForKey("pauseLength", Property(0.1f));
    Transition_Fade fade;
    fade.setup(0.5f, list);

    struct Step {
        float dt;
        unsigned int phase;
        Color colour;
    };
    const Step steps[] = {
        {0.125f, Transition::TP_IN, Color(0, 0, 0, 127)},
        {0.125f, Transition::TP_IN, Color(0, 0, 0, 255)},
        {0.05f, Transition::TP_MIDDLE, Color(0, 0, 0, 255)},
        {0.04f, Transition::TP_OUT, Color(0, 0, 0, 255)},
        // 0.475 s: the change is truncated before it is added.
        {0.135f, Transition::TP_OUT, Color(0, 0, 0, 128)},
        {0.2f, Transition::TP_DONE, Color(0, 0, 0, 0)},
    };
    for (const Step& step : steps) {
        // The update runs inside the first check, so the colour check below it sees the state
        // after this step. The steps depend on one another and cannot be reordered.
        EXPECT_EQ(fade.update(step.dt), step.phase) << "at " << fade.mElapsed;
        EXPECT_EQ(fade.mCurrentColor, step.colour) << "at " << fade.mElapsed;
    }
}

TEST_F(TransitionTest, FadeCoversWithTheOpaqueKeyColourAndCarriesItsText)
{
    PropertyList list;
    list.setValueForKey("color", Property(Color(255, 255, 255, 40)));
    list.setValueForKey("fontName", Property("f"));
    list.setValueForKey("fontText", Property("t"));
    list.setValueForKey("fontColor", Property(Color(200, 100, 0, 255)));
    Transition_Fade fade;
    fade.setup(0.5f, list);
    // The alpha of 40 in the key is replaced by 255, since a cover that stayed translucent would
    // let the change of screens show through.
    EXPECT_EQ(fade.mToColor, Color(255, 255, 255, 255));

    fade.update(0.125f);
    // Premultiplied: colour channels never exceed alpha.
    EXPECT_EQ(fade.mCurrentColor, Color(127, 127, 127, 127));
    // The text follows the same curve as the cover: half of (200, 100, 0, 255) with fractions cut
    // off is (100, 50, 0, 127).
    EXPECT_EQ(fade.mFontCurrentColor, Color(100, 50, 0, 127));
    fade.update(0.125f);
    EXPECT_EQ(fade.mCurrentColor, Color(255, 255, 255, 255));
    EXPECT_EQ(fade.mFontCurrentColor, Color(200, 100, 0, 255));

    Transition_Fade plain;
    plain.setup(0.5f, PropertyList());
    EXPECT_EQ(plain.mToColor, Color(0, 0, 0, 255));
    EXPECT_EQ(plain.mFont, nullptr);
}

// Twelve steps reach 0.375 s, through the covering, the middle and half of the uncovering. Unlike
// the fade, these two kinds take the text keys but never raise the text's colour above zero alpha
// in that time.
TEST_F(TransitionTest, BlockAndWipeTextStaysTransparent)
{
    PropertyList list;
    list.setValueForKey("fontName", Property("f"));
    list.setValueForKey("fontText", Property("t"));
    Transition_Wipe wipe;
    Transition_Block block;
    for (Transition* transition : {static_cast<Transition*>(&wipe), static_cast<Transition*>(&block)}) {
        transition->setup(0.5f, list);
        for (int i = 0; i < 12; ++i) {
            transition->update(kStep);
            EXPECT_EQ(transition->mFontCurrentColor, Color(0, 0, 0, 0));
        }
    }
}

// Positions are centres of a quad as large as the screen, so (-160, 240) lies just outside on the
// left and (160, 720) just below. The single key wipeDirection sets both ends, wipeDirectionIn
// only the start, and wipeDirectionOut replaces the end. Without a direction out, the quad leaves
// to y = -720, a full screen further than direction 2 takes it.
TEST_F(TransitionTest, WipeDirectionKeysChooseItsPath)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> keys;
        Vector2 start;
        Vector2 end;
    };
    const Case cases[] = {
        {"no key: up from below, leaving far above", {}, {160, 720}, {160, -720}},
        {"0: leftwards", {{"wipeDirection", 0}}, {480, 240}, {-160, 240}},
        {"1: rightwards", {{"wipeDirection", 1}}, {-160, 240}, {480, 240}},
        {"2: upwards", {{"wipeDirection", 2}}, {160, 720}, {160, -240}},
        {"3: downwards", {{"wipeDirection", 3}}, {160, -240}, {160, 720}},
        {"1 in, leaving upwards", {{"wipeDirection", 1}, {"wipeDirectionOut", 2}}, {-160, 240}, {160, -240}},
        {"in only", {{"wipeDirectionIn", 3}}, {160, -240}, {160, -720}},
        {"7 is ignored", {{"wipeDirection", 7}}, {160, 720}, {160, -720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList list;
        for (const auto& key : c.keys)
            list.setValueForKey(key.first, Property(key.second));
        Transition_Wipe wipe;
        wipe.setup(0.5f, list);
        EXPECT_EQ(wipe.mStart, c.start);
        EXPECT_EQ(wipe.mEnd, c.end);
        EXPECT_EQ(wipe.mCurrent, c.start);
        EXPECT_EQ(wipe.mMiddle, Vector2(160, 240));
        EXPECT_EQ(wipe.mColor, Color(0, 0, 0, 255));
    }
}

// At 0.3125 s the update reports the middle and the quad stays centred although uncovering time
// has begun. The next step counts that time in: 0.34375 s is 0.09375 s past half, 3/8 of 0.25 s,
// so x jumps to about 258.8. The last step overshoots the duration and has to land exactly on
// mEnd.
TEST_F(TransitionTest, WipeEasesInAndOut)
{
    PropertyList list;
    list.setValueForKey("wipeDirection", Property(1));
    Transition_Wipe wipe;
    wipe.setup(0.5f, list);
    wipe.update(0.125f);
    // Half the covering time is half the way: ease(0.5) = 0.5.
    EXPECT_NEAR(wipe.mCurrent.x, 0.0f, 1e-3f);
    wipe.update(0.125f);
    EXPECT_EQ(wipe.mCurrent, wipe.mMiddle);
    wipe.update(0.0625f);
    EXPECT_EQ(wipe.mCurrent, wipe.mMiddle);
    // 3/8 of the uncovering half: 0.5 - 0.5 cos(3/8 pi) of the way.
    wipe.update(0.03125f);
    EXPECT_NEAR(wipe.mCurrent.x, 160.0f + 320.0f * 0.3086583f, 1e-2f);
    wipe.update(0.25f);
    EXPECT_EQ(wipe.mCurrent, wipe.mEnd);
}

int setBlocks(const Transition_Block& block)
{
    return static_cast<int>(std::count(block.mBlocks.begin(), block.mBlocks.end(), true));
}

// The 4.9 columns are cut to 4, so blocks are 320 / 4 = 80 wide and 480 / 2 = 240 high. With 8
// blocks and a covering of 8 steps, each step is worth exactly one block, which lets the loops
// compare against i.
TEST_F(TransitionTest, BlockFillsAndEmptiesItsGridInProportion)
{
    PropertyList list;
    list.setValueForKey("blockDimensions", Property(Vector2(4.9f, 2.0f)));
    list.setValueForKey("pauseLength", Property(0.125f));
    Transition_Block block;
    block.setup(0.5f, list);
    EXPECT_EQ(block.mColumns, 4);
    EXPECT_EQ(block.mRows, 2);
    EXPECT_EQ(block.mBlockCount, 8);
    EXPECT_EQ(block.mBlockSize, Vector2(80.0f, 240.0f));

    // Covering: trunc(8 x elapsed / half) blocks, never one taken back.
    std::vector<bool> before = block.mBlocks;
    for (int i = 1; i <= 7; ++i) {
        block.update(kStep);
        EXPECT_EQ(setBlocks(block), i) << "update " << i;
        // The count alone would not notice a block that is cleared while two others are set, so
        // the previous grid is compared block by block.
        for (size_t b = 0; b < before.size(); ++b)
            EXPECT_TRUE(!before[b] || block.mBlocks[b]);
        before = block.mBlocks;
    }
    block.update(kStep);
    EXPECT_EQ(setBlocks(block), 8);
    EXPECT_EQ(block.update(kStep), Transition::TP_MIDDLE);
    // Held for the pause, then emptied one block per step.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(block.update(kStep), Transition::TP_OUT);
        EXPECT_EQ(setBlocks(block), 8);
    }
    for (int i = 1; i <= 7; ++i) {
        block.update(kStep);
        EXPECT_EQ(setBlocks(block), 8 - i) << "uncovering " << i;
    }
    EXPECT_EQ(block.update(kStep), Transition::TP_DONE);
    EXPECT_EQ(setBlocks(block), 0);
}

// A bad value on one axis rejects the pair: (3, 0.5) does not keep its 3 columns. The huge 1e9 is
// refused as well. What remains is the default grid of 32 point blocks, 10 by 15 on this screen,
// which makes 150.
TEST_F(TransitionTest, BlockRefusesDimensionsBelowOne)
{
    for (const Vector2& dimensions : {Vector2(0.0f, 5.0f), Vector2(3.0f, 0.5f), Vector2(-2.0f, -2.0f),
                                      Vector2(1e9f, 2.0f)}) {
        PropertyList list;
        list.setValueForKey("blockDimensions", Property(dimensions));
        Transition_Block block;
        block.setup(0.5f, list);
        EXPECT_EQ(block.mBlockCount, 150);
        EXPECT_EQ(block.mBlockSize, Vector2(32.0f, 32.0f));
        // Twenty steps are 0.625 s, past the 0.5 s duration, so the default grid has been filled
        // and emptied again by the check.
        for (int i = 0; i < 20; ++i)
            block.update(kStep);
        EXPECT_EQ(setBlocks(block), 0);
    }
}

// A setup without a list goes back to black and the default grid instead of keeping the red and
// the 2 by 2 blocks from the call before.
TEST_F(TransitionTest, BlockSetupResetsTheColourAndTheGrid)
{
    PropertyList list;
    list.setValueForKey("color", Property(Color(255, 0, 0, 255)));
    list.setValueForKey("blockDimensions", Property(Vector2(2.0f, 2.0f)));
    Transition_Block block;
    block.setup(0.5f, list);
    EXPECT_EQ(block.mColor, Color(255, 0, 0, 255));
    block.setup(0.5f);
    EXPECT_EQ(block.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(block.mBlockCount, 150);
}

} // namespace
