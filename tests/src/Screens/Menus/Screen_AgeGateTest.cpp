/*
 * Checks how the age gate asks for the player's age, stores it and reads it back, both when opened
 * from the profile and at first start. A test prepares the player database, opens the gate, sends
 * it spinner events and taps, and then looks at the stored age, the messages on the bus and the
 * ids on the screen stack. Those ids show where the answer led: 25 is the profile and 3 the main
 * menu. Tests that open the gate several times call restartScreens between the rounds.
 */
#include "src/Screens/Menus/SettingsPagesFixture.h"

#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "ScreenManagement/Transition_Fade.h"
#include "Screens/Menus/Screen_AgeGate.h"

#include <gtest/gtest.h>

using Rururuvo::Screen_AgeGate;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// The helpers address widgets by id: 21 is the source of the spinner's events, 22 the label
// showing the age and 23 the confirm button.
class AgeGateTest : public ScreensTest::SettingsPagesTest {
protected:
    Screen_AgeGate* openAgeGate(bool boot)
    {
        PropertyList properties;
        // Outside the first start the key is left out altogether, not set to 0.
        if (boot)
            properties.setValueForKey("BootSet", Property(1));
        Screen_AgeGate* gate = open<Screen_AgeGate>(38, properties);
        // This records a failure but does not stop the test, so the caller may still receive null.
        EXPECT_NE(gate, nullptr);
        return gate;
    }

    static std::string ageText(Screen_AgeGate* gate)
    {
        // A missing widget, or one that is no label, gives a text that fails the comparison
        // instead of a crash.
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(gate, 22));
        return label ? label->mText : "<none>";
    }

    static void turnSpinner(Screen_AgeGate* gate, int value)
    {
        // Delivers the event a turned spinner would send, with the new age in valInt1. The helper
        // does not move the spinner itself, so spinnerValue is no check on it.
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = value;
        gate->handleEvent(21, ret, widget(gate, 21));
    }

    static int spinnerValue(Screen_AgeGate* gate)
    {
        // The selected index is looked up in the entries, so the result is an age and not a
        // position. Without a spinner it is -99, which cannot be confused with the blank entry's
        // -1.
        return gate->mSpinner ? gate->mSpinner->mEntries[gate->mSpinner->mSelectedIndex] : -99;
    }
};

TEST_F(AgeGateTest, WithoutAStoredAgeItAsksAndConfirmWaitsForARealAge)
{
    openPlayerData(false, 0);
    Screen_AgeGate* gate = openAgeGate(false);
    ASSERT_NE(gate->mSpinner, nullptr);
    EXPECT_EQ(ageText(gate), "Choose your age");
    EXPECT_FALSE(widget(gate, 23)->mEnabled);
    EXPECT_EQ(spinnerValue(gate), -1) << "the blank entry";
    frames(20);

    heardTone();
    // The turns run in sequence on one gate: going from 35 back to -1 must bring the prompt back
    // and disable confirm again, and 99 must enable it once more.
    const struct {
        int value;
        const char* shown;
        bool confirmEnabled;
    } turns[] = {{34, "34", true}, {35, "35", true}, {-1, "Choose your age", false}, {99, "99", true}};
    for (const auto& turn : turns) {
        turnSpinner(gate, turn.value);
        EXPECT_EQ(ageText(gate), turn.shown);
        EXPECT_EQ(widget(gate, 23)->mEnabled, turn.confirmEnabled) << turn.value;
        EXPECT_TRUE(heard(1600.0)) << "every change ticks, the blank entry too: " << turn.value;
    }
    // A tap on the disabled confirm stores nothing.
    turnSpinner(gate, -1);
    tap(gate, 23);
    EXPECT_EQ(bus->count(160), 0);
    EXPECT_EQ(storedAge(), -1000);
}

TEST_F(AgeGateTest, ConfirmingFromTheProfileStoresTheAgeLoadsAdsAndSlidesBackReversed)
{
    openPlayerData(false, 0);
    // With a row, the stored 12 has to be overwritten by 34; without one, the answer has to create
    // the row. Both rounds must end with the same stored age.
    for (bool withRow : {true, false}) {
        SCOPED_TRACE(withRow ? "age row present" : "age row missing");
        setAgeRow(withRow, 12);
        Screen_AgeGate* gate = openAgeGate(false);
        // The 38 given to last is a message id; the 38 compared with it is the gate's own screen
        // id.
        EXPECT_EQ(bus->last(38)->mProperties["ScreenName"].asInt(), 38) << "no banner while the age is asked";
        frames(20);
        turnSpinner(gate, 34);
        tap(gate, 23);
        EXPECT_EQ(storedAge(), 34);
        // Expected to be 1 in both rounds, so the second must not see the message of the first.
        EXPECT_EQ(bus->count(160), 1);
        frames(20);
        ASSERT_EQ(stackIds(), std::vector<unsigned int>{25});
        auto* profile = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->properties["ReverseIntro"].asInt(), 1);
        EXPECT_TRUE(profile->properties.keyExists("TileOffset"));

        // Without this the second round would start with the profile still on the stack.
        restartScreens();
    }
}

TEST_F(AgeGateTest, AtFirstStartThereIsNoWayBackNoMusicNoScrollAndTheAgeLeadsToTheMainMenu)
{
    openPlayerData(true, 0);
    Screen_AgeGate* gate = openAgeGate(true);
    EXPECT_FALSE(widget(gate, 10)->mVisible);
    EXPECT_FALSE(Torvane::SoundManager::getInstancePtr()->isMusicPlaying());
    auto* background = dynamic_cast<Torvane::Widget_Label*>(widget(gate, 0));
    ASSERT_NE(background, nullptr);
    // A copy, taken before the frames run, to compare the scrolled position with.
    const Torvane::Vector2 tile = background->mBGUVRect.position;
    frames(20);
    EXPECT_EQ(background->mBGUVRect.position.x, tile.x) << "the background stands still";

    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(20);
    // The menu, 3, already lies under the gate, 38, and both must still be there after the key
    // press.
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{3, 38})) << "the back key does nothing";

    turnSpinner(gate, 8);
    tap(gate, 23);
    EXPECT_EQ(storedAge(), 8);
    EXPECT_EQ(bus->count(160), 1);
    // Checked straight after the tap, before more frames can finish the fade and remove it from
    // the list.
    ASSERT_EQ(Torvane::ScreenManager::mTransitions.size(), 1u);
    EXPECT_NE(dynamic_cast<Torvane::Transition_Fade*>(Torvane::ScreenManager::mTransitions[0]), nullptr);
    frames(60);
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{3});
}

TEST_F(AgeGateTest, AStoredAgeOutsideTheSpinnerShowsInTheLabelOnly)
{
    // The label takes the stored age as it is, while the spinner can select an age only if it has
    // an entry for it. For 120 it stays on the blank entry, -1, yet confirm is enabled because the
    // age is a real one; for 42 both agree.
    const struct {
        int stored;
        const char* shown;
        int spinner;
    } cases[] = {{120, "120", -1}, {42, "42", 42}};
    openPlayerData(false, 0);
    for (const auto& c : cases) {
        setAgeRow(true, c.stored);
        Screen_AgeGate* gate = openAgeGate(false);
        EXPECT_EQ(ageText(gate), c.shown);
        EXPECT_EQ(spinnerValue(gate), c.spinner);
        EXPECT_TRUE(widget(gate, 23)->mEnabled);
        restartScreens();
    }
}

// The main menu, the ads and the gate decide on the age read here: at full
// width, never the low bits of a damaged value, and negative only as the
// seed's "not asked yet".
TEST_F(AgeGateTest, TheStoredAgeIsReadAtFullWidth)
{
    // The large values would look valid if cut to 32 bits: 4294967296 would become 0 and
    // 4294967308 would become 12. Both must read as 2147483647, the largest int. Likewise
    // -4294967295 would become 1 but must read as -1. A missing row reads as 0, and found tells it
    // from a stored 0.
    const struct {
        bool row;
        long long stored;
        int read;
    } cases[] = {{false, 0, 0},          {true, -1, -1},         {true, -4294967295LL, -1},
                 {true, 0, 0},           {true, 12, 12},         {true, 4294967296LL, 2147483647},
                 {true, 4294967308LL, 2147483647}};
    openPlayerData(false, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        setAgeRow(c.row, c.stored);
        // Starts as the opposite of the expected result, so the test fails if readStoredAge leaves
        // it unwritten.
        bool found = !c.row;
        EXPECT_EQ(Screen_AgeGate::readStoredAge(&found), c.read);
        EXPECT_EQ(found, c.row);
    }
}

// The age is never skipped: where no layout can ask it, the gate asks it
// through its own widgets, and the answer leads on as the layout's would.
TEST_F(AgeGateTest, WithoutALayoutThatCanAskTheBuiltInGateAsksTheAgeAtFirstStart)
{
    const std::string shipped = ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_AgeGate.xml");
    const std::string place = R"(<Widget type="WT_LABEL" id="220")";
    const std::string confirm = R"(<Widget type="WT_PUSH_BUTTON" id="23")";
    // If the shipped layout no longer held these strings, find would return npos and the
    // replacements below would throw.
    ASSERT_NE(shipped.find(place), std::string::npos);
    ASSERT_NE(shipped.find(confirm), std::string::npos);
    std::string noPlace = shipped;
    noPlace.replace(noPlace.find(place), place.size(), R"(<Widget type="WT_LABEL" id="221")");
    std::string labelConfirm = shipped;
    labelConfirm.replace(labelConfirm.find(confirm), confirm.size(), R"(<Widget type="WT_LABEL" id="23")");
    const struct {
        const char* name;
        const char* layout;  // null: no file at all
    } cases[] = {
        {"no layout file", nullptr},
        {"a file that is no layout", "<Widgets><Widget"},
        {"a layout without the spinner's place", noPlace.c_str()},
        {"a layout whose confirm is a label", labelConfirm.c_str()},
    };
    openPlayerData(false, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No age row exists, so the answer given at the end has to create it.
        setAgeRow(false, 0);
        if (c.layout)
            files->add("/Data/SN_AgeGate.xml", std::string(c.layout));
        else
            files->remove("/Data/SN_AgeGate.xml");
        ::testing::internal::CaptureStderr();
        Screen_AgeGate* gate = openAgeGate(true);
        // The capture ends before the assertion on the gate, so a failure there cannot leave
        // stderr redirected.
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(gate, nullptr);
        EXPECT_NE(log.find("the built-in age gate asks it"), std::string::npos) << log;
        ASSERT_NE(gate->mSpinner, nullptr);
        // The built-in gate uses the same widget ids as the layout, so the helpers work on it
        // unchanged.
        EXPECT_EQ(ageText(gate), "Choose your age");
        EXPECT_FALSE(widget(gate, 23)->mEnabled);
        frames(20);

        turnSpinner(gate, 8);
        tap(gate, 23);
        EXPECT_EQ(storedAge(), 8);
        frames(60);
        EXPECT_EQ(stackIds(), std::vector<unsigned int>{3});
        restartScreens();
    }
}

} // namespace
