#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <string>

// The game's constants, shared by every game unit. Only the texture slots of
// FluidDescriptions change after start-up (filled once at boot).
namespace RururuvoConstants {

enum FluidType : int32_t {
    FT_STEAM = 0,
    FT_WATER = 1,
    FT_MUD = 2,
    FT_CONTAMINATED_WATER = 3,
    FT_LAVA = 4,
};
constexpr int NUM_FLUID_TYPES = 5;

enum StorylineType : int32_t {
    ST_POBBLE = 0,
    ST_TOLVEK = 1,
    ST_LOST_LEVELS = 2,
    ST_MYSTERY = 3,
};

// LevelPackInfo.PackType: 0 and 3 are level packs, 2 opens on its StartDate;
// any other value only takes a page of the pack chooser.
enum PackType : int32_t {
    PT_LEVELS = 0,
    PT_PAGE = 1,
    PT_DATED = 2,
    PT_LEVELS_PAGE = 3,
};

// Palette entries 0..7 of a terrain image are materials of the same number.
enum MaterialType : int32_t {
    MT_EMPTY = 0,
    MT_DIRT = 1,
    MT_ROCK = 2,
    MT_ROCK_HIGHLIGHT = 3,
    MT_ROCK_SHADOW = 4,
    MT_ALGAE = 5,
    MT_COAL = 6,
    MT_ROOM_MARKER = 7,
};

// The parameters of one fluid kind; row i of FluidDescriptions has type i.
struct FluidDescription {
    FluidType type;
    Torvane::SharedPtr<Torvane::Texture> colorTexture;
    Torvane::SharedPtr<Torvane::Texture> overlayTexture;
    Torvane::SharedPtr<Torvane::Texture> alphaTexture;
    Torvane::Color colorLow;
    Torvane::Color colorHigh;
    Torvane::Color accentLow;
    Torvane::Color accentHigh;
    Torvane::Color dryColor;
    Torvane::Color variantColorLow;
    Torvane::Color variantColorHigh;
    Torvane::Color variantAccentLow;
    Torvane::Color variantAccentHigh;
    Torvane::Color variantDryColor;
    float colorDensityMin;
    float colorDensityMax;
    float sizeMin;
    float sizeMax;
    float accentSizeMin;
    float accentSizeMax;
    float interactionRadiusSqr;
    // Negative makes the kind rise.
    float gravityScale;
    float particleMass;
    float stiffness;
    float nearStiffness;
    float restDensity;
    float viscosityWet;
    float viscosityDry;
    // Share of a temperature difference exchanged per contact.
    float heatConductivity;
    float dryingRate;
    float wettingRate;
    int32_t absorbMaterial;
    int32_t variantAbsorbMaterial;
    float freezeTemperature;
    float boilTemperature;
    // Kind a boiling particle becomes; negative removes it.
    int32_t boilTarget;
    float initialTemperature;
    int32_t renderGroup;
    // Above 999 the orphan rule is off for the kind.
    float orphanDensity;
    float orphanSpeedSqr;
    float orphanTime;
    bool sameKindContact;
    bool contactAtAnyDistance;
    uint8_t materialMask;
};

extern FluidDescription FluidDescriptions[NUM_FLUID_TYPES];

// Terrain palette of the level images: entries 0..7 materials, 8..12 fluid seeds.
constexpr int NumColorsInLevelEditorPalette = 13;
inline constexpr Torvane::Color LevelEditorPalette[NumColorsInLevelEditorPalette] = {
    Torvane::Color(255, 255, 255, 255), // empty
    Torvane::Color(112, 91, 49, 255),   // dirt
    Torvane::Color(71, 71, 71, 255),    // rock
    Torvane::Color(166, 166, 166, 255), // rock highlight
    Torvane::Color(40, 40, 40, 255),    // rock shadow
    Torvane::Color(25, 139, 38, 255),   // algae
    Torvane::Color(178, 8, 21, 255),    // coal
    Torvane::Color(255, 234, 0, 255),   // room marker
    Torvane::Color(139, 25, 135, 255),  // contaminated-water seed
    Torvane::Color(43, 33, 254, 255),   // water seed
    Torvane::Color(190, 101, 47, 255),  // lava seed
    Torvane::Color(0, 3, 143, 255),     // steam seed
    Torvane::Color(63, 50, 27, 255),    // mud seed
};

// Vectors.
inline constexpr Torvane::Vector2 GRAVITY(-10.0f, -10.0f);
inline constexpr Torvane::Vector2 PORTAL_TOUCH_SIZE_IN_GRID_CELLS(26.0f, 26.0f);
inline constexpr Torvane::Vector2 POBBLE_SPOUT_OFFSET(-4.0f, 8.0f);
inline constexpr Torvane::Vector2 POBBLE_OFFSET(0.0f, -5.0f);
inline constexpr Torvane::Vector2 TOLVEK_OFFSET(-3.3f, -4.6f);
inline constexpr Torvane::Vector2 TOLVEK_SPOUT_OFFSET(7.5f, 5.85f);
inline constexpr Torvane::Vector2 TOLVEK_FOOD_OFFSET(5.0f, -4.85f);
inline constexpr Torvane::Vector2 TILE_SPEED(0.005f, 0.0025f);
inline constexpr Torvane::Vector2 SETTINGS_OFFSET(1.0f, 0.0f);

// Fluid simulation and world.
inline constexpr float PhysicsUpdateRate = 1.0f / 60.0f;
inline constexpr float PhysicsUpdateScaleFactor = 1.5f;
inline constexpr int NUM_PARTICLES = 400;
inline constexpr float GRAVITY_MAG = 10.0f;
inline constexpr float H_DISTANCE = 2.5f;
inline constexpr float H_DISTANCE_SQR = 6.25f;
inline constexpr float CONSTRAINT_DISTANCE_FACTOR = 0.5f;
inline constexpr float CONSTRAINT_RESOLUTION_FACTOR = 0.6f;
inline constexpr float PARTICLE_COLLISION_RADIUS = 0.1f;
inline constexpr float COLLISION_DISTANCE = 1.5f;
inline constexpr int ALGAE_GROW_COUNT = 1;
inline constexpr int DIRT_KILL_COUNT = 35;
inline constexpr float TOUCH_RADIUS = 3.0f;
inline constexpr int GRID_NEAREST_SEARCH_MAX_RADIUS = 8;
inline constexpr int GRID_NEAREST_SEARCH_MAX_PATH_LENGTH = 10;
inline constexpr int GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS = 2;
inline constexpr int VIS_BLOCK_SHIFT_SIZE = 5;
inline constexpr int WORLD_LAYER_BG = 0;
inline constexpr int WORLD_LAYER_PARTICLES = 1;
inline constexpr int WORLD_LAYER_TOP_PARTICLES = 3;
inline constexpr int CELLS_PER_FROZEN_PARTICLE = 3;
inline constexpr int ROCK_CELLS_PER_LAVA_VS_ALGAE = 16;
inline constexpr int MATERIAL_EDGE_MAX_VERTS = 1000;
inline constexpr int MATERIAL_FILL_MAX_VERTS = 1500;
inline constexpr float FAN_ACTIVATE_LENGTH = 2.0f;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_RADIUS = 6.0f;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_POWER = 400.0f;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_RADIUS_KILL_PERCENT = 0.3f;
inline constexpr float MYSTERY_POOF_STARTRADIUS = 3.5f;
inline constexpr float MYSTERY_POOF_VELOCITY = 0.15f;
inline constexpr float MYSTERY_POOF_LIFETIME = 0.75f;
inline constexpr float MYSTERY_POOF_MINSIZE = 2.5f;
inline constexpr float MYSTERY_POOF_MAXSIZE = 3.5f;
inline constexpr float MYSTERY_POOF_APEX = 0.075f;
inline constexpr float MYSTERY_STARBLAST_STARTRADIUS = 3.0f;
inline constexpr float MYSTERY_STARBLAST_AMOUNT = 40.0f;
inline constexpr float MYSTERY_STARBLAST_MAXSIZE = 4.0f;
inline constexpr float MYSTERY_STARBLAST_MINSIZE = 1.0f;
inline constexpr float MYSTERY_STARBLAST_MINVELOCITY = 0.02f;
inline constexpr float MYSTERY_STARBLAST_MAXVELOCITY = 0.4f;
inline constexpr float MYSTERY_STARBLAST_LIFETIME = 0.6f;
inline constexpr float MYSTERY_STARBLAST_MAXROT = 5.0f;
inline constexpr float MYSTERY_STARBLAST_ANGLE = 90.0f;
inline constexpr float MYSTERY_STARBLAST_APEX = 0.075f;
inline constexpr float MYSTERY_STARBLAST_YELLOW_BOOST = 2.0f;
inline constexpr float MYSTERY_SINGLESTAR_SIZE = 1.2f;
inline constexpr float MYSTERY_SINGLESTAR_SPAWNRADIUS = 2.5f;
inline constexpr float MYSTERY_SINGLESTAR_LIFETIME = 2.5f;
inline constexpr float MYSTERY_SINGLESTAR_APEX = 0.5f;
inline constexpr float MYSTERY_SINGLESTAR_SPEEDRATIO = 0.175f;
inline constexpr float MYSTERY_WARNINGSTAR_SIZE = 2.0f;
inline constexpr float MYSTERY_WARNINGSTAR_SPAWNRADIUS = 2.5f;
inline constexpr float MYSTERY_WARNINGSTAR_LIFETIME = 0.5f;
inline constexpr float MYSTERY_WARNINGSTAR_APEX = 0.075f;

// Objects.
inline constexpr int NUMBER_WATER_PARTICLES_FOR_SEED_HATCH = 5;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_BOMB_HATCH = 0;
inline constexpr float SEED_ABSORB_PERIOD = 0.35f;
inline constexpr float BOMB_ABSORB_PERIOD = 0.1f;
inline constexpr float MEGADUCK_ABSORB_PERIOD = 0.35f;
inline constexpr float MEGADUCK_SHOCKWAVE_TIME = 4.0f;
inline constexpr int RUBBER_DUCKY_CUT_RADIUS = 4;
inline constexpr int DRAIN_CUT_RADIUS = 4;
inline constexpr int SWITCH_CUT_RADIUS = 3;
inline constexpr float INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS = 4.5f;
inline constexpr float INTERACTIVE_OBJECT_MAX_DRAG_VEL = 80.0f;
inline constexpr float SWITCH_MOMENTARY_DEFAULT_TIMEOUT = 0.5f;
inline constexpr float COLLECTIBLE_TAP_DURATION = 0.3f;
inline constexpr int VACUUM_UPDATES_PER_OCCLUSION_UPDATE = 4;
inline constexpr int FAN_OPACITY_BASE = 85;

// Level screen, achievements and flow.
inline constexpr float TILT_FACTOR_BONUS = 0.8f;
inline constexpr float CAMERA_SCROLL_EXTRA_BUFFER = -0.0f;
inline constexpr float POBBLE_FOCUS_ZOOM_FACTOR = 0.6f;
inline constexpr float POBBLE_FOCUS_ZOOM_DURATION = 0.5f;
inline constexpr float MEGADUCK_ZOOMIN_TIME = 1.5f;
inline constexpr float MEGADUCK_TRANSFORM_TIME = 0.4f;
inline constexpr float MEGADUCK_SHAKE_TIME = 2.0f;
inline constexpr float MEGADUCK_INTRO_TIME = 1.75f;
inline constexpr float MEGADUCK_ZOOMOUT_TIME = 0.5f;
inline constexpr float MEGADUCK_ZOOM_FACTOR = 0.4f;
inline constexpr float TELEPORTDUCK_ZOOMIN_TIME = 1.5f;
inline constexpr float TELEPORTDUCK_INTRO_TIME = 4.0f;
inline constexpr float TELEPORTDUCK_ZOOMOUT_TIME = 0.5f;
inline constexpr float TELEPORTDUCK_ZOOM_FACTOR = 0.7f;
inline constexpr float BABYDUCK_ZOOMIN_TIME = 1.5f;
inline constexpr float BABYDUCK_TRANSFORM_TIME = 0.4f;
inline constexpr float BABYDUCK_INTRO_TIME = 0.15f;
inline constexpr float BABYDUCK_HEAVYINTRO_TIME = 0.35f;
inline constexpr float BABYDUCK_ZOOMOUT_TIME = 0.3f;
inline constexpr float BABYDUCK_ZOOM_FACTOR = 0.7f;
inline constexpr int POISONWATERLOSSES_ACHIEVEMENT = 20;
inline constexpr int RUBBERDUCKYDEATH_ACHIEVEMENT = 50;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX = 1;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_INDEX = 6;
inline constexpr int QUICKFINISH_ACHIEVEMENT_STORYLINE = 0;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX = 2;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX = 16;
inline constexpr float QUICKFINISH_ACHIEVEMENT_TIME = 21.0f;
inline constexpr int QUICKFINISH_2_ACHIEVEMENT_STORYLINE = 1;
inline constexpr int QUICKFINISH_2_ACHIEVEMENT_LEVEL_PACK_INDEX = 0;
inline constexpr int QUICKFINISH_2_ACHIEVEMENT_LEVEL_INDEX = 4;
inline constexpr float QUICKFINISH_2_ACHIEVEMENT_TIME = 16.0f;
inline constexpr int TRIDUCK_DASH_ACHIEVEMENT_LEVEL_PACK_INDEX = 4;
inline constexpr int TRIDUCK_DASH_ACHIEVEMENT_LEVEL_INDEX = 16;
inline constexpr float TRIDUCK_DASH_ACHIEVEMENT_TIME = 8.0f;
inline constexpr int NO_CONVERTER_ACHIEVEMENT_LEVEL_PACK_INDEX = 4;
inline constexpr int NO_CONVERTER_ACHIEVEMENT_LEVEL_INDEX = 2;
inline constexpr int LASTDROP_ACHIEVEMENT_LEVEL_PACK_INDEX = 1;
inline constexpr int LASTDROP_ACHIEVEMENT_LEVEL_INDEX = 8;
inline constexpr int RETRY_ACHIEVEMENT_PRESSED_COUNT = 7;
inline constexpr float DEFAULT_TRANSITION_FADE_LENGTH = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_PAUSE_LENGTH = 0.1f;
inline constexpr int TOLVEK_CINEMATIC_INDEX_OFFSET = 100;
inline constexpr int MYSTERY_CINEMATIC_INDEX_OFFSET = 200;
inline constexpr int CompletionRatePromptIncrement = 10;
inline constexpr float DESIRED_TEXT_LINE_HEIGHT = 21.0f;
inline constexpr float SETTINGS_INTRO_DURATION = 0.25f;
inline constexpr int NUM_LEVELS_FREE_CALLOUT = 200;
inline constexpr int LOWER_AGE_RANGE = 12;
inline constexpr int IAP_AD_SERVER_UPDATE_MIN = 7200;
inline constexpr int IAP_AD_SERVER_UPDATE_MAX = 604800;
// The interval the seed ships, and what a damaged one is mended to.
inline constexpr int IAP_AD_SERVER_UPDATE_DEFAULT = 604800;

// The cross-sell service's base address (path "/ux/") and the text appended
// to a response before its signature digest is checked. Neither is kept in
// the source: both are empty until start-up sets them from the service
// settings file. The check text is a secret and is never logged.
extern std::string IAP_AD_SERVER;
extern std::string IAP_AD_SERVER_VERIFY;

// Player database column names, in column order: queries address a column by
// its position in these tables. Entry 0 of PlayerDataFieldNames is the
// table's own name.
constexpr int NumLevelInfoFields = 19;
constexpr int NumLevelPackInfoFields = 20;
constexpr int NumSettingsFields = 2;
constexpr int NumCollectibleFields = 4;
constexpr int NumAchievementFields = 3;
constexpr int NumTolvekChallengeInfoFields = 8;
constexpr int NumMysteryChallengeInfoFields = 3;
constexpr int NumPlayerDataFields = 5;
constexpr int NumPlayerDataEventNames = 14;
constexpr int NumFoodInfoFields = 6;
constexpr int NumHubInfoFields = 19;
constexpr int NumADSettingsFields = 5;

extern const char* const LevelInfoFieldNames[NumLevelInfoFields];
extern const char* const LevelPackInfoFieldNames[NumLevelPackInfoFields];
extern const char* const SettingsFieldNames[NumSettingsFields];
extern const char* const CollectibleFieldNames[NumCollectibleFields];
extern const char* const AchievementFieldNames[NumAchievementFields];
extern const char* const TolvekChallengeInfoFieldNames[NumTolvekChallengeInfoFields];
extern const char* const MysteryChallengeInfoFieldNames[NumMysteryChallengeInfoFields];
extern const char* const PlayerDataFieldNames[NumPlayerDataFields];
extern const char* const PlayerDataEventNames[NumPlayerDataEventNames];
extern const char* const FoodInfoFieldNames[NumFoodInfoFields];
extern const char* const HubInfoFieldNames[NumHubInfoFields];
extern const char* const ADSettingsFieldNames[NumADSettingsFields];

// Fixed conditions on ADSettings, indexed by the value they test.
extern const char* const ADSettingsShowSQL[2];
extern const char* const ADSettingsPreferADSQL[2];
extern const char* const ADSettingsFlavorSQL[3];
extern const char* const ADSettingsScreenNameSQL[3];

// Case-insensitive; any unknown name is water.
FluidType stringToFluidType(const std::string& name);
// 1 for "drymud" (any case), else 0.
float stringToDryness(const std::string& name);
// Any value outside the enumeration is "pobble".
std::string storyLineToStr(StorylineType storyline);

// Textures of play that the pack's greyscale look applies to: a path and the
// five numbers of the weighted greyscale (three weights, extra, scale), as text.
constexpr int NumGameplayTextures = 19;
struct GameplayTextureRow {
    const char* path;
    const char* values[5];
};
extern const GameplayTextureRow GameplayTextures[NumGameplayTextures];

} // namespace RururuvoConstants
