/*
 * Draws objects into a sprite batch and checks which outline, pin, path and vacuum lines come out,
 * by colour and midpoint. The objects are set up by writing their fields directly; lines() then
 * turns the batch's vertices into a list that count() and hasLine() search. Pin lines are read
 * from draw(), path and vacuum lines from drawBackground(), and each drawing gets its own started
 * batch so that earlier lines do not leak into the counts.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"
#include "support/QuietLogger.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The debug and editor lines of the object base, read back from the batch
// they were drawn into: each line is one coloured quad.
namespace {

using Rururuvo::InteractiveObject;
using Torvane::Color;
using Torvane::Vector2;

const Color kRed(255, 0, 0, 255);
const Color kYellow(255, 255, 0, 255);
const Color kGreen(0, 255, 0, 255);

class DrawnObject : public InteractiveObject {
public:
    DrawnObject() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false)
    {
        // A square gives four outline edges, the 4 expected in red below. The shapes are assigned
        // rather than loaded, so updateShapes() has to be called by hand.
        mShapes = {{Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)}};
        updateShapes();
    }
    using InteractiveObject::_buildVaccuum;
};

struct Line {
    Vector2 middle;
    Color color;
};

std::vector<Line> lines(const Torvane::SpriteBatch& batch)
{
    std::vector<Line> out;
    for (const auto& layer : batch.getDrawActions())
        for (const Torvane::SpriteBatch::DrawAction* action : layer.second)
            for (size_t k = 0; k + 6 <= action->verts.size(); k += 6) {
                // Six vertices make two triangles that share a diagonal, so two opposite corners
                // are counted twice. Their average is still the centre of the quad, which is the
                // midpoint of the line.
                Vector2 sum;
                for (size_t v = k; v < k + 6; ++v)
                    sum = sum + action->verts[v].position;
                out.push_back({sum * (1.0f / 6.0f), action->verts[k].color});
            }
    return out;
}

int count(const std::vector<Line>& drawn, const Color& color)
{
    int n = 0;
    for (const Line& line : drawn)
        n += line.color == color ? 1 : 0;
    return n;
}

bool hasLine(const std::vector<Line>& drawn, const Vector2& a, const Vector2& b, const Color& color)
{
    // Only midpoints are compared, so the direction of a line does not matter, and two lines of
    // one colour crossing at their middles would look alike. The points used below avoid that.
    const Vector2 middle = (a + b) * 0.5f;
    for (const Line& line : drawn)
        if (line.color == color && (line.middle - middle).length() < 1e-3f)
            return true;
    return false;
}

TEST(InteractiveObjectDebugDraw, PinArmsAndPathSegmentsFollowTheOutlines)
{
    const float pi = 3.14159265f;
    DrawnObject pinned;
    pinned.mConstraintType = InteractiveObject::CT_PIN;
    pinned.mPinPos = Vector2(0, 0);
    pinned.mPinArm = Vector2(4, 0);
    // Turning the arm (4, 0) by -90 degrees gives (0, -4), by 90 degrees (0, 4), and by 180
    // degrees (-4, 0). The current angle lies outside the limits on purpose or not, and is drawn
    // as it is, not clamped.
    pinned.mPinMinAngle = -pi / 2.0f;
    pinned.mPinMaxAngle = pi / 2.0f;
    pinned.mPinAngle = pi;
    Torvane::SpriteBatch batch;
    batch.start();
    pinned.draw(&batch, true, 0.2f);
    std::vector<Line> drawn = lines(batch);
    EXPECT_EQ(count(drawn, kRed), 4) << "the outline comes first";
    EXPECT_EQ(drawn.size(), 7u);
    EXPECT_TRUE(hasLine(drawn, Vector2(0, 0), Vector2(0, -4), kYellow)) << "the lower limit";
    EXPECT_TRUE(hasLine(drawn, Vector2(0, 0), Vector2(0, 4), kYellow)) << "the upper limit";
    EXPECT_TRUE(hasLine(drawn, Vector2(0, 0), Vector2(-4, 0), kGreen)) << "the arm where it is now";

    // Three points make two segments; closing the path adds the one from the last point back to
    // the first, with its midpoint at (5, 5).
    const std::vector<Vector2> path = {Vector2(0, 0), Vector2(10, 0), Vector2(10, 10)};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed path" : "open path");
        DrawnObject rider;
        rider.mConstraintType = InteractiveObject::CT_PATH;
        rider.mPath = path;
        rider.mPathIsClosed = closed;
        Torvane::SpriteBatch pathBatch;
        pathBatch.start();
        rider.drawBackground(&pathBatch, true, 0.2f);
        drawn = lines(pathBatch);
        EXPECT_EQ(count(drawn, kRed), 4);
        EXPECT_EQ(count(drawn, kGreen), closed ? 3 : 2);
        EXPECT_TRUE(hasLine(drawn, path[0], path[1], kGreen));
        EXPECT_TRUE(hasLine(drawn, path[1], path[2], kGreen));
        EXPECT_EQ(hasLine(drawn, path[2], path[0], kGreen), closed);
    }

    Torvane::SpriteBatch plain;
    plain.start();
    pinned.draw(&plain, false, 0.2f);
    pinned.drawBackground(&plain, false, 0.2f);
    EXPECT_TRUE(lines(plain).empty()) << "no lines without debug outside the editor";
}

TEST(InteractiveObjectDebugDraw, TheEditorOutlinesABuiltVacuumInRed)
{
    const TestSupport::QuietLogger quiet(Torvane::Logger::SEVERITY_FATAL);
    auto world = std::make_unique<Rururuvo::World>(0.8f, 80);
    struct Case {
        bool editor;
        bool vacuum;
    };
    // Debug is off in all three cases, so the red outline can only come from the editor flag
    // together with a built zone.
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        DrawnObject object;
        object.mWorld = world.get();
        world->mEditorMode = c.editor;
        size_t zoneEdges = 0;
        if (c.vacuum) {
            Torvane::PropertyList properties;
            properties.setValueForKey("VacuumOn", Torvane::Property(std::string("0")));
            object.setProperties(properties);
            // The square is shape 0, so the zone lands at index 1. The assertion must hold before
            // that index is used.
            object._buildVaccuum();
            ASSERT_EQ(object.mVacuumShapeIndex, 1);
            // A closed outline has as many edges as points, so the point count is the number of
            // lines to expect.
            zoneEdges = object.mGlobalShapes[1].size();
            // A switched-off zone long past its fade draws no strip of its own.
            object.mVacuumToggleTime = 100.0f;
        }
        Torvane::SpriteBatch batch;
        batch.start();
        object.drawBackground(&batch, false, 0.2f);
        const std::vector<Line> drawn = lines(batch);
        const size_t expected = c.editor && c.vacuum ? zoneEdges : 0u;
        EXPECT_EQ(drawn.size(), expected) << "editor " << c.editor << ", vacuum " << c.vacuum;
        EXPECT_EQ(static_cast<size_t>(count(drawn, kRed)), expected);
        // The world belongs to the test, so the object lets go of it before its own destructor
        // runs.
        object.mWorld = nullptr;
    }
    world.reset();
}

} // namespace
