#include "EditorFixture.h"

#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;

class Screen_EditorLinksGLTest : public EditorFixture {
protected:
    // "name probability port" of each connection of the object's entry.
    std::vector<std::string> links(const char* name)
    {
        std::vector<std::string> out;
        char text[64];
        for (const auto& c : entry(name).connections) {
            std::snprintf(text, sizeof text, "%s %.2f %d", c.mSpoutName.c_str(), c.mProbability, c.mPort);
            out.push_back(text);
        }
        return out;
    }

    Rururuvo::YSwitch* ySwitch(const char* name) { return static_cast<Rururuvo::YSwitch*>(object(name)); }

    // Presses the link (11) or port (20) button as the widget manager would.
    void press(int id) { editor->handleEvent(id, Torvane::Widget::WidgetActionRet(), widget(id)); }
};

using Strings = std::vector<std::string>;

TEST_F(Screen_EditorLinksGLTest, EachPairOfObjectsLinksItsOwnWay)
{
    openLinks();
    entry("drain1").connections.clear();

    // Drain and pouring spouts: the flow shared evenly.
    select({"drain1", "spoutA"});
    press(11);
    EXPECT_EQ(links("drain1"), (Strings{"spoutA 1.00 0"}));
    select({"spoutB", "drain1"});
    press(11);
    EXPECT_EQ(links("drain1"), (Strings{"spoutA 0.50 0", "spoutB 0.50 0"}));
    select({"drain1", "spoutA"});
    press(11);
    EXPECT_EQ(links("drain1"), (Strings{"spoutB 1.00 0"}));

    // Drain and converter.
    auto* drain = static_cast<Rururuvo::Spout*>(object("drain1"));
    select({"drain1", "conv"});
    press(11);
    EXPECT_EQ(drain->mConnectedConverter, static_cast<void*>(object("conv")));
    press(11);
    EXPECT_EQ(drain->mConnectedConverter, nullptr);

    // Drain and Y-switch: a connection at the top port, which the port button cycles.
    select({"drain1", "ysw"});
    press(11);
    EXPECT_EQ(links("drain1"), (Strings{"spoutB 0.50 0", "ysw 0.50 0"}));
    Strings ports;
    for (int i = 0; i < 3; ++i) {
        press(20);
        ports.push_back(links("drain1")[1]);
    }
    EXPECT_EQ(ports, (Strings{"ysw 0.50 1", "ysw 0.50 2", "ysw 0.50 0"}));

    // Vacuum fan and drain.
    auto* fan = static_cast<Rururuvo::Fan*>(object("fan"));
    ASSERT_EQ(fan->mDrain, drain) << "linked by the level file";
    select({"fan", "drain1"});
    press(11);
    EXPECT_EQ(fan->mDrain, nullptr);
    press(11);
    EXPECT_EQ(fan->mDrain, drain);

    // Switch and any object: its name in and out of the controlled set.
    select({"sw", "plate_c"});
    press(11);
    EXPECT_EQ(entry("sw").connectedObjects, (std::set<std::string>{"ghost", "plate_a", "plate_c"}));
    press(11);
    EXPECT_EQ(entry("sw").connectedObjects, (std::set<std::string>{"ghost", "plate_a"}));

    // Pouring spout and balloon: off whatever spout it hangs on, then onto this one.
    auto* balloon = static_cast<Rururuvo::WaterBalloon*>(object("balloon"));
    ASSERT_EQ(balloon->mAttachedSpout, object("spoutA"));
    select({"spoutB", "balloon"});
    press(11);
    EXPECT_EQ(balloon->mAttachedSpout, nullptr);
    press(11);
    EXPECT_EQ(balloon->mAttachedSpout, object("spoutB"));

    // Converter and spout.
    auto* spoutA = static_cast<Rururuvo::Spout*>(object("spoutA"));
    select({"conv", "spoutA"});
    press(11);
    EXPECT_EQ(spoutA->mConnectedConverter, static_cast<void*>(object("conv")));
    press(11);
    EXPECT_EQ(spoutA->mConnectedConverter, nullptr);
}

TEST_F(Screen_EditorLinksGLTest, YSwitchConnectionsStepThroughTheirBands)
{
    openLinks();

    // A lone connection from a Y-switch to a pouring spout: top, left, right, none.
    entry("ysw2").connections.clear();
    ySwitch("ysw2")->mFirstLeftSpout = 0;
    ySwitch("ysw2")->mFirstRightSpout = 0;
    select({"ysw2", "spoutA"});
    Strings seen;
    for (int i = 0; i < 4; ++i) {
        press(11);
        seen.push_back(std::to_string(ySwitch("ysw2")->mFirstLeftSpout) + "," +
                       std::to_string(ySwitch("ysw2")->mFirstRightSpout) + " " +
                       std::to_string(entry("ysw2").connections.size()));
    }
    EXPECT_EQ(seen, (Strings{"1,1 1", "0,1 1", "0,0 1", "0,0 0"}));

    // On a fresh editor, two Y-switches: the one selected first into an empty
    // selection leads. ysw2 feeds ysw from its top band and spoutB from its
    // left band; ysw feeds ysw2 from its right band.
    Screen_Editor& e = openLinks();
    select({"ysw", "ysw2"});
    EXPECT_EQ(e.mFirstYSwitch, object("ysw"));
    press(11);
    EXPECT_EQ(links("ysw2"), (Strings{"spoutB 1.00 0"})) << "the link back is gone";
    EXPECT_EQ(ySwitch("ysw2")->mFirstLeftSpout, 0);
    EXPECT_EQ(ySwitch("ysw2")->mFirstRightSpout, 1) << "spoutB stays in the left band";
    EXPECT_EQ(links("ysw"), (Strings{"spoutB 0.50 0", "spoutA 0.50 0"})) << "ysw2 left ysw's right band";
    press(11);
    EXPECT_EQ(links("ysw"), (Strings{"ysw2 0.33 0", "spoutB 0.33 0", "spoutA 0.33 0"}));
    EXPECT_EQ(ySwitch("ysw")->mFirstLeftSpout, 2);
    EXPECT_EQ(ySwitch("ysw")->mFirstRightSpout, 3);

    // The port button cycles the port of the leader's connection to the other.
    press(20);
    EXPECT_EQ(links("ysw")[0], "ysw2 0.33 1");

    // Selected the other way round, ysw2 leads.
    select({"ysw2", "ysw"});
    EXPECT_EQ(e.mFirstYSwitch, object("ysw2"));
    press(11);
    EXPECT_EQ(links("ysw"), (Strings{"spoutB 0.33 0", "spoutA 0.33 0"})) << "breaking the link back keeps shares";
    EXPECT_EQ(ySwitch("ysw")->mFirstLeftSpout, 1);
    EXPECT_EQ(ySwitch("ysw")->mFirstRightSpout, 2);
    EXPECT_EQ(links("ysw2"), (Strings{"ysw 0.50 0", "spoutB 0.50 0"}));
}

TEST_F(Screen_EditorLinksGLTest, TheButtonsShowOnlyForPairsThatFit)
{
    openLinks();
    const struct {
        std::vector<const char*> selection;
        bool link;
        bool port;
    } cases[] = {
        {{"drain1", "spoutA"}, true, false},
        {{"drain1", "ysw"}, true, true},
        {{"ysw", "ysw2"}, true, true},
        {{"sw", "plate_a"}, true, false},
        {{"conv", "spoutB"}, true, false},
        {{"balloon", "spoutA"}, true, false},
        {{"fan", "drain1"}, true, false},
        {{"spoutA", "plate_a"}, false, false},
        {{"spoutA"}, false, false},
        {{"drain1", "spoutA", "spoutB"}, false, false},
    };
    for (const auto& c : cases) {
        editor->selectObject(nullptr, false);
        for (const char* name : c.selection)
            editor->selectObject(object(name), false);
        EXPECT_EQ(widget(11)->mVisible, c.link) << c.selection.front() << " " << c.selection.size();
        EXPECT_EQ(widget(20)->mVisible, c.port) << c.selection.front() << " " << c.selection.size();
    }
}

} // namespace
