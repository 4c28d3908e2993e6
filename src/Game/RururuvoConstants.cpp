/*
 * Defines the fluid table, the texture list and the conversions between names and types.
 * FluidDescriptions is filled by position, so its values must follow the field order of the
 * struct: two swapped floats still compile and change the simulation silently. A row's place must
 * also equal its type's number, as FT_LAVA is 4 and stands fifth. The radius 6.25 in the rows is
 * H_DISTANCE, 2.5, squared. A fluid name is read by two functions together: "drymud" gives FT_MUD
 * from stringToFluidType() and 1 from stringToDryness().
 */
#include "Game/RururuvoConstants.h"

#include "Utilities/StringHelper.h"

using Torvane::Color;

namespace RururuvoConstants {

// Start-up assigns both strings, so code that copies one into a static of its own during static
// initialisation would keep the text from before that.
std::string IAP_AD_SERVER;
std::string IAP_AD_SERVER_VERIFY;

// Rows in kind order. Texture slots stay empty until the boot sequence loads them.
FluidDescription FluidDescriptions[NUM_FLUID_TYPES] = {
    {
        FT_STEAM, {}, {}, {},
        Color(180, 180, 180, 255), Color(200, 200, 200, 255), Color(80, 80, 80, 80), Color(100, 100, 100, 100),
        Color(100, 100, 100, 255),
        Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255),
        0.2f, 0.8f,          // colour density range
        5.0f, 6.5f,          // size
        2.0f, 3.0f,          // accent size
        6.25f,               // interaction radius squared
        -0.8f, 0.25f,        // gravity scale, mass
        1.0f, 100.0f, 1.0f,  // stiffness, near stiffness, rest density
        0.4f, 0.4f,          // viscosity wet, dry
        0.1f, 0.0f, 1.0f,    // heat conductivity, drying, wetting
        MT_EMPTY, MT_EMPTY,  // absorb materials
        30.0f, 300.0f, -1,   // freeze, boil, boil target
        60.0f, 1,            // initial temperature, render group
        10000000.0f, 10000000.0f, 10000000.0f, // orphan rule off
        false, false, 1,
    },
    {
        FT_WATER, {}, {}, {},
        Color(40, 252, 255, 255), Color(0, 175, 205, 255), Color(255, 255, 255, 255), Color(255, 255, 255, 255),
        Color(100, 100, 100, 255),
        Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255),
        0.2f, 0.8f,
        1.6f, 6.0f,
        1.6f, 1.6f,
        6.25f,
        1.0f, 1.0f,
        3.0f, 1000.0f, 16.0f,
        0.2f, 0.2f,
        0.3f, 0.0f, 1.0f,
        MT_EMPTY, MT_EMPTY,
        30.0f, 300.0f, -1,
        60.0f, 0,
        10000000.0f, 10000000.0f, 10000000.0f,
        false, false, 1,
    },
    {
        FT_MUD, {}, {}, {},
        Color(184, 33, 12, 255), Color(184, 33, 12, 255), Color(13, 82, 70, 200), Color(13, 82, 70, 200),
        Color(240, 177, 121, 255),
        Color(99, 85, 148, 255), Color(99, 85, 148, 255), Color(165, 154, 198, 255), Color(38, 39, 124, 255),
        Color(165, 153, 198, 255),
        0.9f, 1.3f,
        1.6f, 6.0f,
        0.5f, 1.0f,
        6.25f,
        1.0f, 1.0f,
        3.0f, 1000.0f, 16.0f,
        0.6f, 0.4f,
        0.1f, 0.1f, 0.05f,
        MT_DIRT, MT_ROCK,
        30.0f, 300.0f, -1,
        60.0f, 2,
        10000000.0f, 10000000.0f, 10000000.0f,
        true, true, 3,
    },
    {
        FT_CONTAMINATED_WATER, {}, {}, {},
        Color(210, 150, 254, 255), Color(160, 67, 241, 255), Color(115, 54, 125, 200), Color(115, 54, 125, 200),
        Color(240, 177, 121, 255),
        Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255),
        0.9f, 1.3f,
        1.6f, 6.0f,
        1.6f, 2.5f,
        6.25f,
        1.0f, 1.0f,
        3.0f, 1000.0f, 16.0f,
        0.2f, 0.2f,
        0.1f, 0.0f, 1.0f,
        MT_EMPTY, MT_EMPTY,
        30.0f, 9999.9f, -1,
        60.0f, 1,
        0.25f, 0.75f, 3.0f,
        false, false, 1,
    },
    {
        FT_LAVA, {}, {}, {},
        Color(199, 243, 49, 255), Color(156, 201, 0, 255), Color(255, 255, 255, 255), Color(255, 255, 255, 255),
        Color(100, 100, 100, 255),
        Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255),
        0.9f, 1.3f,
        1.6f, 6.0f,
        1.6f, 1.6f,
        6.25f,
        1.0f, 1.0f,
        9.0f, 1500.0f, 36.0f,
        0.6f, 0.6f,
        0.003f, 0.0f, 1.0f,
        MT_EMPTY, MT_EMPTY,
        3500.0f, 10000.0f, -1,
        4000.0f, 2,
        0.5f, 0.8f, 3.0f,
        false, false, 1,
    },
};

// Compares the whole name, so a misspelt one such as "lavas" is not reported but quietly turns
// into water.
FluidType stringToFluidType(const std::string& name)
{
    struct NamedType {
        const char* name;
        FluidType type;
    };
    // Several names may share a type: "ooze" is lava, and all three mud names give FT_MUD because
    // dryness is not part of the type. Entries must be written in lower case, since only the
    // incoming name is lowered; one with a capital letter would never match.
    static const NamedType kNames[] = {
        {"water", FT_WATER}, {"contaminatedwater", FT_CONTAMINATED_WATER}, {"lava", FT_LAVA}, {"ooze", FT_LAVA},
        {"steam", FT_STEAM}, {"mud", FT_MUD}, {"wetmud", FT_MUD}, {"drymud", FT_MUD},
    };
    const std::string lower = Torvane::StringHelper::toLower(name);
    for (const NamedType& entry : kNames) {
        if (lower == entry.name)
            return entry.type;
    }
    return FT_WATER;
}

// Meant to be called with the same name as stringToFluidType(), which drops the difference between
// "wetmud" and "drymud". "mud", "wetmud" and names of other fluids give 0.
float stringToDryness(const std::string& name)
{
    return Torvane::StringHelper::toLower(name) == "drymud" ? 1.0f : 0.0f;
}

std::string storyLineToStr(StorylineType storyline)
{
    switch (storyline) {
    case ST_TOLVEK:
        return "tolvek";
    case ST_LOST_LEVELS:
        return "lostlevels";
    case ST_MYSTERY:
        return "mystery";
    // Takes ST_POBBLE as well as numbers outside the enumeration, such as 7. A new storyline needs
    // a case of its own above, or it is silently named "pobble".
    default:
        return "pobble";
    }
}

// The rows share one set of values. The weights 0.3, 0.59 and 0.11 add up to 1, so the weighted
// sum of a white pixel stays 255, and a pixel of (100, 200, 50) comes to 30 + 118 + 5.5 = 153.5.
// The number of rows has to agree with NumGameplayTextures: with fewer rows the remaining paths
// would be null pointers, and with more the table does not compile.
const GameplayTextureRow GameplayTextures[NumGameplayTextures] = {
    {"/Textures/dirt.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock_hilight.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock_shadow.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_1.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_2.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_3.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/bg_tile.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/bg_tile_bright.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/MD_stars_level_tile.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/Endcap-01.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/level_end_cap.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color_gpu1.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_color.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color_ooze.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_murk.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_alpha.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_alpha.png", {"0.3", "0.59", "0.11", "0", "1"}},
};

} // namespace RururuvoConstants
