/*
 * Pins the game's constants and its name conversions to literal values, so that an accidental edit
 * to a table fails here. The fluid table gets the closest look: its rows are compared field by
 * field with a second copy written out in the test. The string conversions are checked for their
 * fallbacks as well as their matches, and the palette for a property that the colour search relies
 * on. The tests share no state and can run in any order.
 */
#include "Game/RururuvoConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace RururuvoConstants;

namespace {

// Both functions read the same name, and the pair of results is what tells the mud kinds apart:
// "mud" and "DryMud" both give FT_MUD, but with dryness 0 and 1. "Ooze" is a second name for lava.
TEST(RururuvoConstantsTest, FluidNamesMapToKindsAndDryness)
{
    struct Case {
        const char* name;
        FluidType type;
        float dryness;
    };
    const Case cases[] = {
        {"water", FT_WATER, 0.0f},
        {"WATER", FT_WATER, 0.0f},
        {"ContaminatedWater", FT_CONTAMINATED_WATER, 0.0f},
        {"lava", FT_LAVA, 0.0f},
        {"LAVA", FT_LAVA, 0.0f},
        {"Ooze", FT_LAVA, 0.0f},
        {"steam", FT_STEAM, 0.0f},
        {"mud", FT_MUD, 0.0f},
        {"wetmud", FT_MUD, 0.0f},
        {"DryMud", FT_MUD, 1.0f},
        {"drymud", FT_MUD, 1.0f},
        // Unknown names are water, with no partial or spaced matches.
        {"", FT_WATER, 0.0f},
        {"sludge", FT_WATER, 0.0f},
        {"contaminated water", FT_WATER, 0.0f},
        {"dry mud", FT_WATER, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stringToFluidType(c.name), c.type);
        EXPECT_EQ(stringToDryness(c.name), c.dryness);
    }
}

TEST(RururuvoConstantsTest, StorylineNamesFallBackToPobble)
{
    EXPECT_EQ(storyLineToStr(ST_POBBLE), "pobble");
    EXPECT_EQ(storyLineToStr(ST_TOLVEK), "tolvek");
    EXPECT_EQ(storyLineToStr(ST_LOST_LEVELS), "lostlevels");
    EXPECT_EQ(storyLineToStr(ST_MYSTERY), "mystery");
    // Values outside the enum must fall back on both sides. An upper bound check alone would let
    // -1 through to whatever lookup follows.
    EXPECT_EQ(storyLineToStr(static_cast<StorylineType>(5)), "pobble");
    EXPECT_EQ(storyLineToStr(static_cast<StorylineType>(-1)), "pobble");
}

// The simulation's parameters by row; a slip in the positional table shows
// up here as a field landing in its neighbour.
TEST(RururuvoConstantsTest, FluidDescriptionRowsCarryTheirKindsParameters)
{
    // The expected values in the order in which the rows below list them. The initialisers are
    // positional, so a new field has to be added at the same place in the struct and in each row.
    struct Row {
        float sizeMin, sizeMax, gravityScale, mass, stiffness, nearStiffness, restDensity;
        float viscosityWet, viscosityDry, heat, drying, wetting, freeze, boil, initial;
        int absorb, variantAbsorb, renderGroup;
        bool orphanRule, sameKind, anyDistance;
        int mask;
    };
    // Rows are indexed by fluid type, and the check of d.type below ties the two orders together.
    // The array takes its size from NUM_FLUID_TYPES, so a kind added without a row here would be
    // compared with zeros.
    const Row rows[NUM_FLUID_TYPES] = {
        {5.0f, 6.5f, -0.8f, 0.25f, 1, 100, 1, 0.4f, 0.4f, 0.1f, 0, 1, 30, 300, 60, 0, 0, 1, false, false, false, 1},
        {1.6f, 6.0f, 1, 1, 3, 1000, 16, 0.2f, 0.2f, 0.3f, 0, 1, 30, 300, 60, 0, 0, 0, false, false, false, 1},
        {1.6f, 6.0f, 1, 1, 3, 1000, 16, 0.6f, 0.4f, 0.1f, 0.1f, 0.05f, 30, 300, 60, 1, 2, 2, false, true, true, 3},
        {1.6f, 6.0f, 1, 1, 3, 1000, 16, 0.2f, 0.2f, 0.1f, 0, 1, 30, 9999.9f, 60, 0, 0, 1, true, false, false, 1},
        {1.6f, 6.0f, 1, 1, 9, 1500, 36, 0.6f, 0.6f, 0.003f, 0, 1, 3500, 10000, 4000, 0, 0, 2, true, false, false, 1},
    };
    for (int type = 0; type < NUM_FLUID_TYPES; ++type) {
        SCOPED_TRACE(type);
        const FluidDescription& d = FluidDescriptions[type];
        const Row& r = rows[type];
        EXPECT_EQ(d.type, type);
        // Shared by all kinds and therefore not part of Row: a radius of 2.5 squared is 6.25.
        EXPECT_FLOAT_EQ(d.interactionRadiusSqr, 6.25f);
        EXPECT_FLOAT_EQ(d.sizeMin, r.sizeMin);
        EXPECT_FLOAT_EQ(d.sizeMax, r.sizeMax);
        EXPECT_FLOAT_EQ(d.gravityScale, r.gravityScale);
        EXPECT_FLOAT_EQ(d.particleMass, r.mass);
        EXPECT_FLOAT_EQ(d.stiffness, r.stiffness);
        EXPECT_FLOAT_EQ(d.nearStiffness, r.nearStiffness);
        EXPECT_FLOAT_EQ(d.restDensity, r.restDensity);
        EXPECT_FLOAT_EQ(d.viscosityWet, r.viscosityWet);
        EXPECT_FLOAT_EQ(d.viscosityDry, r.viscosityDry);
        EXPECT_FLOAT_EQ(d.heatConductivity, r.heat);
        EXPECT_FLOAT_EQ(d.dryingRate, r.drying);
        EXPECT_FLOAT_EQ(d.wettingRate, r.wetting);
        EXPECT_FLOAT_EQ(d.freezeTemperature, r.freeze);
        EXPECT_FLOAT_EQ(d.boilTemperature, r.boil);
        EXPECT_EQ(d.boilTarget, -1);
        EXPECT_FLOAT_EQ(d.initialTemperature, r.initial);
        EXPECT_EQ(d.absorbMaterial, r.absorb);
        EXPECT_EQ(d.variantAbsorbMaterial, r.variantAbsorb);
        EXPECT_EQ(d.renderGroup, r.renderGroup);
        // The rule is on exactly where the orphan density is not above 999.
        EXPECT_EQ(d.orphanDensity <= 999.0f, r.orphanRule);
        EXPECT_EQ(d.sameKindContact, r.sameKind);
        EXPECT_EQ(d.contactAtAnyDistance, r.anyDistance);
        EXPECT_EQ(d.materialMask, r.mask);
        EXPECT_TRUE(d.colorTexture.isNull());
    }
    // Spot checks of fields that Row does not carry as numbers. An orphan density of 0.25 is below
    // 999, so the flag for contaminated water has to be true in the table above.
    EXPECT_FLOAT_EQ(FluidDescriptions[FT_CONTAMINATED_WATER].orphanDensity, 0.25f);
    EXPECT_FLOAT_EQ(FluidDescriptions[FT_LAVA].orphanSpeedSqr, 0.8f);
    EXPECT_EQ(FluidDescriptions[FT_MUD].variantAccentHigh, Torvane::Color(38, 39, 124, 255));
    EXPECT_EQ(FluidDescriptions[FT_STEAM].accentLow, Torvane::Color(80, 80, 80, 80));
    EXPECT_EQ(FluidDescriptions[FT_LAVA].colorHigh, Torvane::Color(156, 201, 0, 255));
}

// Being its own nearest also means that no two entries share a colour: the search gives one index
// per colour, so one of two equal entries would get the other's index and fail.
TEST(RururuvoConstantsTest, PaletteEntriesAreOpaqueAndEachIsItsOwnNearest)
{
    for (int i = 0; i < NumColorsInLevelEditorPalette; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LevelEditorPalette[i].a, 255);
        // Starts outside the palette, so a search that never writes an index fails for entry 0
        // too.
        int index = -1;
        Torvane::Color::getClosestColor(LevelEditorPalette[i], index, LevelEditorPalette,
                                        NumColorsInLevelEditorPalette);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(LevelEditorPalette[9], Torvane::Color(43, 33, 254, 255));
}

TEST(RururuvoConstantsTest, ScalarsTheSimulationDerivesFrom)
{
    EXPECT_FLOAT_EQ(H_DISTANCE * H_DISTANCE, H_DISTANCE_SQR);
    EXPECT_EQ(GRAVITY, Torvane::Vector2(-10.0f, -10.0f));
    EXPECT_FLOAT_EQ(PhysicsUpdateRate, 1.0f / 60.0f);
    EXPECT_EQ(NUM_PARTICLES, 400);
    // A shift of 5 gives blocks of 32, since 1 << 5 is 32.
    EXPECT_EQ(1 << VIS_BLOCK_SHIFT_SIZE, 32);
    EXPECT_EQ(CAMERA_SCROLL_EXTRA_BUFFER, 0.0f);
    // The buffer is negative zero. Since -0.0f == 0.0f holds, the comparison above cannot see the
    // sign and signbit has to.
    EXPECT_TRUE(std::signbit(CAMERA_SCROLL_EXTRA_BUFFER));
    // Secrets and service addresses are not compiled in.
    EXPECT_TRUE(IAP_AD_SERVER_VERIFY.empty());
    EXPECT_TRUE(IAP_AD_SERVER.empty());
}

} // namespace
