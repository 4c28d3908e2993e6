/*
 * Exercises the editor's view, link and drawing rules as plain function calls, with no editor or
 * widget set up. The view tests pass a position and size together with a screen size in points and
 * compare the world values that come back. The link tests hand over a connection list, and for
 * Y-switches a pair of band counters, which the rules change in place, so later calls in a test
 * build on earlier ones. The drawing tests check geometry and colours. Angles are exchanged in
 * radians, though the tables state them in degrees.
 */
#include "Editor/EditorDrawRules.h"
#include "Editor/EditorLinkRules.h"
#include "Editor/EditorViewRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Rururuvo;
using Torvane::Vector2;

// One degree in radians, so expected angles can be written in degrees and multiplied.
const float kDegree = 0.017453292f;

TEST(EditorViewRulesTest, ScreenPointsMapOntoTheViewWithYUp)
{
    // A view is its centre and its size: 64 by 96 units on 320 by 480 points is 0.2 units per
    // point on both axes.
    const EditorViewRules::View view{Vector2(10, 20), Vector2(64, 96)};
    const Vector2 screen(320, 480);
    EXPECT_EQ(EditorViewRules::screenToWorld(Vector2(160, 240), screen, view), Vector2(10, 20));
    // Half the view lies on each side of the centre, so the top left corner is 10 - 32 = -22 and
    // 20 + 48 = 68; screen y grows downwards while world y grows upwards.
    EXPECT_EQ(EditorViewRules::screenToWorld(Vector2(0, 0), screen, view), Vector2(-22, 68));
    EXPECT_EQ(EditorViewRules::screenToWorld(Vector2(320, 480), screen, view), Vector2(42, -28));
    // The result is the first point minus the second, with y flipped: 32 points right and 48
    // points up, times 0.2, give 6.4 and 9.6.
    const Vector2 moved = EditorViewRules::dragDelta(Vector2(42, 188), Vector2(10, 236), screen, Vector2(64, 96));
    EXPECT_NEAR(moved.x, 6.4f, 1e-5f);
    EXPECT_NEAR(moved.y, 9.6f, 1e-5f);
}

TEST(EditorViewRulesTest, SnapsRoundToHalfCellsAwayFromZero)
{
    // With cells of 1.6 the step is 0.8. 1.19 is 1.49 steps and drops to one, -1.21 is -1.51 steps
    // and goes to -1.6. The pair 0.4 and -0.4 sits exactly on half a step and must move outwards
    // on both sides, which rounding by floor(x + 0.5) would not do for the negative one.
    const struct {
        Vector2 in;
        Vector2 out;
    } cases[] = {
        {Vector2(1.19f, -1.21f), Vector2(0.8f, -1.6f)},
        {Vector2(0.4f, -0.4f), Vector2(0.8f, -0.8f)},
        {Vector2(0.39f, 2.1f), Vector2(0.0f, 2.4f)},
        {Vector2(0, 0), Vector2(0, 0)},
    };
    for (const auto& c : cases) {
        const Vector2 snapped = EditorViewRules::snapToHalfCells(c.in, 1.6f);
        EXPECT_NEAR(snapped.x, c.out.x, 1e-5f) << c.in.x;
        EXPECT_NEAR(snapped.y, c.out.y, 1e-5f) << c.in.y;
    }
}

TEST(EditorViewRulesTest, TwistsRoundToFiveDegreesAndTurnAtMostAQuarterPerEvent)
{
    // 2.6 degrees is 0.52 of a step and rounds up to 5, while -7.4 is -1.48 steps and rounds to
    // -5. No row sits on an exact half step, so ties are left open here.
    const struct {
        float degrees;
        float snapped;
    } cases[] = {{2.0f, 0.0f}, {2.6f, 5.0f}, {13.0f, 15.0f}, {-2.6f, -5.0f}, {-7.4f, -5.0f}, {12.4f, 10.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(EditorViewRules::roundToSnapAngle(c.degrees * kDegree), c.snapped * kDegree, 1e-5f) << c.degrees;

    const Vector2 last(100, 0);
    for (float degrees : {1.0f, 10.0f, -30.0f}) {
        const Vector2 current = last.rotated(degrees * kDegree);
        // The sign of the turn must survive, as the -30 row shows. The tolerance of 0.002 radians
        // is about a tenth of a degree, wider than in the other angle checks.
        EXPECT_NEAR(EditorViewRules::twistStep(last, current), degrees * kDegree, 2e-3f) << degrees;
    }
    // The vectors are about 179.4 degrees apart, so the result is held at 90. fabs leaves the
    // direction open, since near a half turn either way round is almost equally short.
    EXPECT_NEAR(std::fabs(EditorViewRules::twistStep(last, Vector2(-100, 1))), 90.0f * kDegree, 1e-5f)
        << "beyond a quarter turn counts as a quarter";
    // Vectors of no length have no direction; a NaN from dividing by their length would fail this
    // exact comparison.
    EXPECT_EQ(EditorViewRules::twistStep(Vector2(0, 0), Vector2(0, 0)), 0.0f) << "fingers on one point turn nothing";
}

TEST(EditorViewRulesTest, PinchZoomsByTheFingersAndKeepsTheirMidpoint)
{
    const Vector2 screen(320, 480);
    // pinch takes the points finger by finger: where the first was and is, then where the second
    // was and is.
    const EditorViewRules::View view{Vector2(0, 0), Vector2(64, 96)};
    // Spreading by 10 points on a 320-point screen: a thirty-second narrower.
    EditorViewRules::View spread =
        EditorViewRules::pinch(view, Vector2(100, 240), Vector2(100, 240), Vector2(200, 240), Vector2(210, 240), screen);
    // The 10 points of spreading are worth 2 units at the old scale, so the width goes from 64 to
    // 62 and the height follows in proportion, 96 * 62 / 64 = 93.
    EXPECT_FLOAT_EQ(spread.size.x, 62.0f);
    EXPECT_FLOAT_EQ(spread.size.y, 93.0f);
    // The midpoint went from x 150 to 155; those 5 points at 0.2 units each shift the view by 1
    // the other way.
    EXPECT_FLOAT_EQ(spread.position.x, -1.0f);
    EXPECT_FLOAT_EQ(spread.position.y, 0.0f);

    // Both fingers moving together pan the view against them.
    const EditorViewRules::View pan =
        EditorViewRules::pinch(view, Vector2(100, 240), Vector2(132, 192), Vector2(200, 240), Vector2(232, 192), screen);
    EXPECT_EQ(pan.size, view.size);
    EXPECT_NEAR(pan.position.x, -6.4f, 1e-5f);
    EXPECT_NEAR(pan.position.y, -9.6f, 1e-5f);

    // However far the fingers travel, the view neither flips nor vanishes.
    const EditorViewRules::View pinched =
        EditorViewRules::pinch(view, Vector2(0, 0), Vector2(0, 0), Vector2(5000, 0), Vector2(1, 0), screen);
    // The finger distance falls from 5000 points to 1, which unlimited would widen the view by
    // about 1000 units.
    EXPECT_FLOAT_EQ(pinched.size.x, EditorViewRules::kMaxCameraWidth);
    const EditorViewRules::View crushed =
        EditorViewRules::pinch(view, Vector2(0, 0), Vector2(0, 0), Vector2(1, 1), Vector2(3000, 0), screen);
    // Here the distance grows by almost 3000 points, about 600 units, so without the lower limit
    // the width of 64 would turn negative. The height is derived from the limited width, keeping
    // the 2:3 shape.
    EXPECT_FLOAT_EQ(crushed.size.x, EditorViewRules::kMinCameraWidth);
    EXPECT_FLOAT_EQ(crushed.size.y, 6.0f);
}

using Connections = EditorLinkRules::Connections;

// Reduces a list to its names in order, so one comparison checks membership, order and duplicates;
// the order matters because a Y-switch connection's band follows from its index.
std::vector<std::string> names(const Connections& connections)
{
    std::vector<std::string> out;
    for (const auto& c : connections)
        out.push_back(c.mSpoutName);
    return out;
}

TEST(EditorLinkRulesTest, DrainLinksShareTheFlowEvenly)
{
    Connections drain;
    // Toggling a missing name appends it and toggling a present one removes it. Either way the
    // shares are set again to one over the count: 1, then 0.5 each, then 1 for the one left.
    EditorLinkRules::toggleDrainConnection(drain, "a");
    // Asserted rather than expected, because the next lines index into the list.
    ASSERT_EQ(drain.size(), 1u);
    EXPECT_FLOAT_EQ(drain[0].mProbability, 1.0f);
    EXPECT_EQ(drain[0].mPort, 0);
    EditorLinkRules::toggleDrainConnection(drain, "b");
    EXPECT_FLOAT_EQ(drain[0].mProbability, 0.5f);
    EXPECT_FLOAT_EQ(drain[1].mProbability, 0.5f);
    EditorLinkRules::toggleDrainConnection(drain, "a");
    EXPECT_EQ(names(drain), (std::vector<std::string>{"b"}));
    EXPECT_FLOAT_EQ(drain[0].mProbability, 1.0f);
}

TEST(EditorLinkRulesTest, YSwitchLinksCycleThroughTheBands)
{
    // The receiver's only connection: top, left, right, none.
    Connections only;
    EditorLinkRules::Bands bands;
    // Rows are firstLeft, firstRight and the list size. Indices below firstLeft are the top band,
    // those from there up to firstRight the left band, the rest the right band. So {1, 1, 1} has
    // the link on top, {0, 1, 1} left, {0, 0, 1} right, and {0, 0, 0} has it removed.
    const int expected[][3] = {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}};
    for (const auto& e : expected) {
        EditorLinkRules::shiftYSwitchConnection(only, bands, "s");
        EXPECT_EQ(bands.firstLeft, e[0]);
        EXPECT_EQ(bands.firstRight, e[1]);
        EXPECT_EQ(only.size(), static_cast<size_t>(e[2]));
    }

    // Among others: every other connection keeps its band and its share.
    Connections many{{"t", 0.25f, 0}, {"l", 0.25f, 0}, {"r", 0.25f, 0}};
    bands = {1, 2};
    EditorLinkRules::shiftYSwitchConnection(many, bands, "t");
    EXPECT_EQ(names(many), (std::vector<std::string>{"t", "l", "r"}));
    // Lowering firstLeft alone moves "t" from the top band to the left one; it already stands at
    // the border, so the list keeps its order.
    EXPECT_EQ(bands.firstLeft, 0);
    EXPECT_EQ(bands.firstRight, 2);
    EXPECT_FLOAT_EQ(many[1].mProbability, 0.25f) << "moving keeps the shares";
    EditorLinkRules::shiftYSwitchConnection(many, bands, "t");
    // Going from left to right puts "t" at the end of the list, and firstRight drops to 1 because
    // one entry fewer stands before the right band.
    EXPECT_EQ(names(many), (std::vector<std::string>{"l", "r", "t"}));
    EXPECT_EQ(bands.firstRight, 1);
    EditorLinkRules::shiftYSwitchConnection(many, bands, "t");
    EXPECT_EQ(names(many), (std::vector<std::string>{"l", "r"}));
    EXPECT_FLOAT_EQ(many[0].mProbability, 0.5f) << "leaving the right band spreads the shares";
    EditorLinkRules::shiftYSwitchConnection(many, bands, "n");
    // A new link enters at the front, in the top band, so both counters go up by one and "l" and
    // "r" stay left and right.
    EXPECT_EQ(names(many), (std::vector<std::string>{"n", "l", "r"}));
    EXPECT_EQ(bands.firstLeft, 1);
    EXPECT_EQ(bands.firstRight, 2);

    // A link back from the receiver leaves the others in their bands.
    Connections back{{"a", 1.0f, 0}, {"x", 1.0f, 0}, {"y", 1.0f, 0}};
    EditorLinkRules::Bands backBands{1, 2};
    EditorLinkRules::removeYSwitchConnection(back, backBands, "a");
    EXPECT_EQ(names(back), (std::vector<std::string>{"x", "y"}));
    // The removed entry stood before both borders, so both counters drop by one; otherwise "y"
    // would slip from the right band into the left.
    EXPECT_EQ(backBands.firstLeft, 0);
    EXPECT_EQ(backBands.firstRight, 1);
    // Unlike a link leaving through the right band, this removal does not spread the shares again:
    // 1 stays 1.
    EXPECT_FLOAT_EQ(back[0].mProbability, 1.0f);

    // Hand-made counters beyond the list are brought within it.
    Connections two{{"a", 1.0f, 0}, {"b", 1.0f, 0}};
    // For two entries, 5 is cut to 2 and -3 is raised to the same 2, since the right band cannot
    // begin before the left. Shifting "b" then lowers firstLeft to 1.
    EditorLinkRules::Bands wild{5, -3};
    EditorLinkRules::shiftYSwitchConnection(two, wild, "b");
    EXPECT_EQ(names(two), (std::vector<std::string>{"a", "b"})) << "both were in the top band; b leads the left";
    EXPECT_EQ(wild.firstLeft, 1);
    EXPECT_EQ(wild.firstRight, 2);
}

TEST(EditorLinkRulesTest, PortsCycleTopLeftRight)
{
    Connections c{{"a", 1.0f, 0}, {"y", 1.0f, 0}, {"y", 1.0f, 0}};
    std::vector<int> seen;
    // Four steps, one more than there are ports, show the wrap from 2 back to 0.
    for (int i = 0; i < 4; ++i) {
        EditorLinkRules::cyclePort(c, "y");
        seen.push_back(c[1].mPort);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(c[2].mPort, 0) << "only the first connection to the name";
    EXPECT_EQ(c[0].mPort, 0);
    // An unknown name must simply be survived; nothing is compared afterwards.
    EditorLinkRules::cyclePort(c, "nobody");
}

TEST(EditorLinkRulesTest, TheLinkButtonShowsForPairsThatFit)
{
    using Roles = EditorLinkRules::SelectionRoles;
    // Fills the roles by position so that a table row stays short: five flags, then the counts of
    // switches and Y-switches.
    const auto roles = [](bool d, bool s, bool c, bool b, bool f, int k, int y) {
        Roles r;
        r.drain = d;
        r.pouringSpout = s;
        r.converter = c;
        r.balloon = b;
        r.vacuumFan = f;
        r.switches = k;
        r.ySwitches = y;
        return r;
    };
    // Both buttons need exactly two selected objects. One switch fits whatever the other object
    // is, but two switches do not, and a Y-switch needs a partner that is a drain, a converter or
    // another Y-switch. The port button shows in the link rows that contain a Y-switch; the row of
    // three has a fitting pair and still shows nothing.
    const struct {
        const char* what;
        int selected;
        Roles roles;
        bool link;
        bool port;
    } cases[] = {
        {"drain and spout", 2, roles(true, true, false, false, false, 0, 0), true, false},
        {"switch and anything", 2, roles(false, false, false, false, false, 1, 0), true, false},
        {"converter and drain", 2, roles(true, false, true, false, false, 0, 0), true, false},
        {"converter and spout", 2, roles(false, true, true, false, false, 0, 0), true, false},
        {"spout and balloon", 2, roles(false, true, false, true, false, 0, 0), true, false},
        {"drain and vacuum fan", 2, roles(true, false, false, false, true, 0, 0), true, false},
        {"drain and Y-switch", 2, roles(true, false, false, false, false, 0, 1), true, true},
        {"converter and Y-switch", 2, roles(false, false, true, false, false, 0, 1), true, true},
        {"two Y-switches", 2, roles(false, false, false, false, false, 0, 2), true, true},
        {"two switches", 2, roles(false, false, false, false, false, 2, 0), false, false},
        {"balloon and drain", 2, roles(true, false, false, true, false, 0, 0), false, false},
        {"Y-switch and plain", 2, roles(false, false, false, false, false, 0, 1), false, false},
        {"three", 3, roles(true, true, false, false, false, 0, 1), false, false},
        {"one", 1, roles(false, false, false, false, false, 1, 0), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorLinkRules::linkButtonShown(c.selected, c.roles), c.link) << c.what;
        EXPECT_EQ(EditorLinkRules::portButtonShown(c.selected, c.roles), c.port) << c.what;
    }
}

TEST(EditorDrawRulesTest, LinesAndArrowHeads)
{
    const EditorDrawRules::LineQuad line = EditorDrawRules::line(Vector2(0, 0), Vector2(0, 10));
    EXPECT_EQ(line.centre, Vector2(0, 5));
    EXPECT_NEAR(line.angle, 90.0f * kDegree, 1e-6f);
    // The quad is laid out flat, length along x and thickness along y, and the angle then turns it
    // into place.
    EXPECT_EQ(line.size, Vector2(10, 0.4f));

    // Pointing right at (10, 0): two strokes of 4 opening back to the left.
    const auto head = EditorDrawRules::arrowHead(Vector2(0, 0), Vector2(10, 0));
    for (size_t i = 0; i < 2; ++i) {
        const float sign = i == 0 ? 1.0f : -1.0f;
        // Strokes start at the tip, so their centres lie half their length, 2, behind it. Each
        // opens 25 degrees from the shaft, with cosine 0.906 and sine 0.423, giving centres at
        // about (8.19, 0.85) and (8.19, -0.85); 155 is 180 - 25.
        EXPECT_NEAR(head[i].centre.x, 10.0f - 2.0f * 0.90630776f, 1e-5f);
        EXPECT_NEAR(head[i].centre.y, sign * 2.0f * 0.42261833f, 1e-5f);
        EXPECT_NEAR(head[i].angle, sign * 155.0f * kDegree, 1e-5f);
        EXPECT_EQ(head[i].size, Vector2(4, 0.4f));
    }
    // A link of no length still gives finite strokes.
    for (const auto& stroke : EditorDrawRules::arrowHead(Vector2(3, 3), Vector2(3, 3)))
        EXPECT_EQ(stroke.centre, Vector2(3, 3));
}

TEST(EditorDrawRulesTest, ColoursOfBandsPortsAndHighlights)
{
    using Torvane::Color;
    // The arguments are the connection's index, firstLeft and firstRight, so with borders 1 and 2
    // the three indices fall into top, left and right. Ports 0, 1 and 2 use the same colours.
    const std::vector<Color> bands = {EditorDrawRules::bandColor(0, 1, 2), EditorDrawRules::bandColor(1, 1, 2),
                                      EditorDrawRules::bandColor(2, 1, 2)};
    EXPECT_EQ(bands, (std::vector<Color>{Color::Red, Color::Blue, Color::Green}));
    EXPECT_EQ(EditorDrawRules::portColor(0), Color::Red);
    EXPECT_EQ(EditorDrawRules::portColor(1), Color::Blue);
    EXPECT_EQ(EditorDrawRules::portColor(2), Color::Green);

    const std::vector<Color> groups = {Color::Cyan, Color::Magenta, Color(188, 69, 238, 255),
                                       Color(225, 155, 64, 255)};
    // A group index of 0 or more decides the colour and wraps round the list, 4 % 4 = 0 giving
    // Cyan. With -1 the last argument decides instead; its value 1 would give Yellow, which shows
    // that the group comes first.
    EXPECT_EQ(EditorDrawRules::highlightColor(1, groups, 1), Color::Magenta);
    EXPECT_EQ(EditorDrawRules::highlightColor(4, groups, 1), Color::Cyan);
    EXPECT_EQ(EditorDrawRules::highlightColor(-1, groups, 3), Color::Green);
    EXPECT_EQ(EditorDrawRules::highlightColor(-1, groups, 1), Color::Yellow);
    EXPECT_EQ(EditorDrawRules::highlightColor(-1, groups, 2), Color::Magenta);

    // Rows are views and columns are types. View 0 passes all types, view 1 passes types 1 and 3,
    // view 2 passes types 2 and 3; type 3 therefore passes everywhere and type 0 in view 0 alone.
    const bool filter[3][4] = {{true, true, true, true}, {false, true, false, true}, {false, false, true, true}};
    for (int view = 0; view < 3; ++view)
        for (int type = 0; type < 4; ++type)
            EXPECT_EQ(EditorDrawRules::passesPlatinumFilter(view, type), filter[view][type]) << view << " " << type;
}

} // namespace
