/*
 * Runs a level load from start to finish. loadLevel clears what the previous level left behind and
 * starts building the grid from the image; the level file is read through a callback, and
 * loadLevelPart2 prepares materials, particles, textures and curves. Completion hangs on
 * mPendingLoads: once it is zero, the polygons are rebuilt, the requirements are applied and the
 * caller's callback is invoked. Level requirements are stored beforehand as text and reach the
 * game state only in that last step.
 */
#include "World/World.h"

#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Math/CurveManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameState.h"

#include <memory>

namespace Rururuvo {

using Torvane::Color;
using Torvane::SharedPtr;
using Torvane::Texture;

namespace {

SharedPtr<Texture> loadTexture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

std::string numbered(const char* prefix, int number)
{
    return prefix + std::to_string(number) + ".png";
}

// The effect textures in the order the effect code picks them by index.
std::vector<std::string> effectTexturePaths()
{
    // Position is the contract here, so a path inserted midway shifts all later ones. The DIG
    // frames take 0 to 16, the EXPLODE_FRAG frames 17 to 22, Bubble_MURKY is 23, and the list ends
    // at 59.
    std::vector<std::string> paths;
    for (int i = 1; i <= 17; ++i)
        paths.push_back(numbered("/Textures/DIG_", i));
    for (int i = 1; i <= 6; ++i)
        paths.push_back(numbered("/Textures/EXPLODE_FRAG_", i));
    paths.push_back("/Textures/Bubble_MURKY.png");
    paths.push_back("/Textures/Bubble_SLUDGE.png");
    for (int i = 1; i <= 3; ++i)
        paths.push_back(numbered("/Textures/STEAM_", i));
    for (const char* name : {"/Textures/STEAM_MURKY.png", "/Textures/SPRAY_MURKY.png", "/Textures/SPRAY_SLUDGE.png",
                             "/Textures/EXIT.png", "/Textures/EXPLODE_BLAST.png", "/Textures/Pulse_Pulse.png"})
        paths.push_back(name);
    // The prefix is the outer loop, so the two frames of a kind stay adjacent: converter_water_
    // has 34 and 35, converter_poison_ 36 and 37, and ember_ 44 and 45.
    for (const char* prefix : {"/Textures/converter_water_", "/Textures/converter_poison_",
                               "/Textures/converter_ooze_", "/Textures/converter_steam_", "/Textures/converter_mud_",
                               "/Textures/ember_"})
        for (int i = 0; i <= 1; ++i)
            paths.push_back(numbered(prefix, i));
    for (int i = 0; i <= 2; ++i)
        paths.push_back(numbered("/Textures/frost_", i));
    for (const char* name : {"/Textures/frost_glow.png", "/Textures/frost_snowflake.png", "/Textures/frost_sparkle.png"})
        paths.push_back(name);
    for (int i = 0; i <= 1; ++i)
        paths.push_back(numbered("/Textures/poison_duck_", i));
    for (int i = 1; i <= 2; ++i)
        paths.push_back(numbered("/Textures/gift_particle_red_0", i));
    for (const char* name : {"/Textures/magic_puff.png", "/Textures/magic_star_green.png",
                             "/Textures/magic_star_yellow.png", "/Textures/bubble_mud.png"})
        paths.push_back(name);
    return paths;
}

} // namespace

// Keeps the whole text for loadLevelDone and picks out the duck sets at once. Words must match
// exactly between spaces, and a set is only ever switched on here, not off.
void World::setLevelRequirements(std::string& words)
{
    mRequirements = words;
    static const char* const kDuckSetWords[3] = {"tolvekducks", "pobbleducks", "halloweenducks"};
    for (const std::string& word : Torvane::StringHelper::split(words, ' '))
        for (int set = 0; set < 3; ++set)
            if (word == kDuckSetWords[set])
                mDuckSets[static_cast<size_t>(set)] = true;
}

void World::loadLevel(const std::string& imagePath, SharedPtr<Torvane::Callback> loaded)
{
    // The level file is taken to sit beside the image under the same name, so a.png goes with
    // a.xml.
    loadLevel(imagePath, Torvane::StringHelper::changeExtension(imagePath, ".xml"), loaded);
}

// Resets per-level state, then starts the new grid. The order matters: lists that point at objects
// are emptied by _forgetLevelLists before _deleteObjects runs.
void World::loadLevel(const std::string& imagePath, const std::string& levelFilePath,
                      SharedPtr<Torvane::Callback> loaded)
{
    mLevelImagePath = imagePath;
    mLevelFilePath = levelFilePath;
    mLoadedCallback = loaded;
    mLoadFailed = false;
    // Marks the room as unknown; until a position is set, spout links do not create a shower head.
    mRoomPosition = Torvane::Vector2(-1.0f, -1.0f);
    mConverterFluids.fill(0);
    mTouchSpoutFluids.fill(0);
    mOpenSpoutFluids.fill(0);
    mGameState->reset();
    _forgetLevelLists();
    mFluids.reset();
    _deleteObjects();
    for (float& timer : mFanSoundTimers)
        timer = -1.0f;
    createGridFromFile(mLevelImagePath);
}

void World::_forgetLevelLists()
{
    // The frame may run before the new level file is read: nothing may point at the objects about to go.
    mStarSeeds.clear();
    mStars.clear();
    mSpecialDucks.clear();
    mGoalDrains.clear();
    mTolvekFood = nullptr;
    mLitBombs.clear();
    mIcyHots.clear();
    mSwitches.clear();
    mSwitchAnims.clear();
    mTouchOwners.clear();
    mRegions.clear();
    mLevelProperties = Torvane::PropertyList();
    mBonusLevel = false;
    mMysteryLevel = false;
}

void World::loadLevelMetaFile()
{
    Torvane::PropertyList limits;
    // The size limit travels in the property list handed to readFile, so it has to be set before
    // the call.
    Torvane::FileManager::setMaxFileSize(limits, MAX_LEVEL_FILE_BYTES);
    Torvane::FileManager::getInstancePtr()->readFile(
        mLevelFilePath,
        Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<World>>(
            new Torvane::MemberCallback<World>(this, &World::loadLevelMetaFileCallback))),
        limits, Torvane::FileManager::PP_EXACT_NAME);
}

// Sets up the resources a level needs once its state has been reset. Containers are replaced or
// cleared before filling, so loading a second level does not add to the first one's.
void World::loadLevelPart2()
{
    _initializeMaterialVBOs();
    mDiggableMaterials = {RururuvoConstants::MT_DIRT};

    const std::string& pack = GameSettings::currentLevelPackName;
    // The two named packs get four greys and the rest three warm colours, so code that picks a
    // colour should go by the list's size.
    if (pack == "LP_DRASKEL" || pack == "LP_BONUS_DRASKEL")
        mCoalColours = {Color(191, 191, 191, 255), Color(128, 128, 128, 255), Color(89, 89, 89, 255),
                        Color(64, 64, 64, 255)};
    else
        mCoalColours = {Color(255, 218, 148, 255), Color(255, 167, 0, 255), Color(150, 10, 0, 255)};

    mEffectParticles.reset(new Torvane::ParticleSet(500));
    mTopParticles.reset(new Torvane::ParticleSet(100));
    mBackgroundParticles.reset(new Torvane::ParticleSet(100));
    mHazeParticles.reset(new Torvane::ParticleSet(15));
    mWindRibbonsFront.reset(new Torvane::RibbonParticleSet<10>(100));
    mWindRibbonsFront->mIntegrator.mDamping = 0.02f;
    mWindRibbonsBack.reset(new Torvane::RibbonParticleSet<10>(100));
    // The sign is opposite to that of the front ribbons, so the two sets do not share one damping.
    mWindRibbonsBack->mIntegrator.mDamping = -0.02f;

    // Without the clear, a second load would append another 60 textures after the first set, and
    // the indices would keep pointing at the old ones.
    mEffectTextures.clear();
    for (const std::string& path : effectTexturePaths())
        mEffectTextures.push_back(loadTexture(path));

    // The preset is read at this moment, so it must be settled before this step for the right room
    // to appear.
    const bool tolvek = mGameState->mPreset == GameState::PRESET_TOLVEK;
    mRoomTexture = loadTexture(tolvek ? "/Textures/Tolvek_Room.png" : "/Textures/room.png");
    mRoomOverlayTexture = loadTexture(tolvek ? "/Textures/Tolvek_Room_Overlay.png" : "/Textures/room_overlay.png");

    Torvane::CurveManager* curves = Torvane::CurveManager::getManager();
    curves->getCurve(&mBounceCurve, "/Curves/zero_to_one_with_bounce.xml", SharedPtr<Torvane::Callback>());
    curves->getCurve(&mRockingCurve, "/Curves/rocking_curve.xml", SharedPtr<Torvane::Callback>());
    // The curve pointer may still be null after the request, in which case looping is not set
    // here.
    if (mRockingCurve)
        mRockingCurve->setPostLoop(Torvane::CurveLoopType::Cycle);

    mTouchOwners.clear();
    mTouchEvents.clear();

    mCoalTextures.clear();
    for (int i = 0; i <= 4; ++i)
        mCoalTextures.push_back(loadTexture(numbered("/Textures/coal_", i)));
    mWindRibbonTexture = loadTexture("/Textures/particle_wind_ribbon_4.png");

    _levelDoneLoadingCheck();
}

void World::_levelDoneLoadingCheck()
{
    // While anything is pending this does nothing, so it has to be called again after the count
    // drops to zero.
    if (mPendingLoads != 0)
        return;
    loadLevelDone();
    _reportLoaded();
}

void World::_reportLoaded()
{
    // The member is cleared before the call, so the callback runs once per load, and a callback
    // that starts another load can store its own without having it wiped afterwards.
    SharedPtr<Torvane::Callback> loaded = mLoadedCallback;
    mLoadedCallback = SharedPtr<Torvane::Callback>();
    if (loaded)
        loaded->invoke(nullptr);
}

void World::loadLevelDone()
{
    rebuildPolygonsForGrid();
    // Empty requirements leave the game state's own conditions untouched.
    if (!mRequirements.empty())
        mGameState->setAdditionalRequirements(mRequirements);
}

void World::checkOneTimeAchievements()
{
    // Exactly one dig stroke qualifies; zero or two do not. mOneCutReported keeps later calls from
    // reporting the achievement again.
    if (GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK || mOneCutReported != 0 || mDigStrokes != 1 ||
        GameSettings::currentLevelPackIndex != RururuvoConstants::SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX ||
        GameSettings::currentLevelIndex != RururuvoConstants::SINGLECUT_ACHIEVEMENT_LEVEL_INDEX)
        return;
    Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_CONFIDENCE", 100.0f, true);
    mOneCutReported = 1;
}

} // namespace Rururuvo
