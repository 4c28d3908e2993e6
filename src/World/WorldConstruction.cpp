/*
 * Builds a World and takes it down again. The constructor fills the lookup tables, hands addresses
 * of its own members to the value tweaker and asks the sound manager for sound groups, whose
 * answers come back through handlers that fill the sound members and lists. The destructor frees
 * the GL buffers and the objects, unhooks the character and withdraws the tweaker mappings, since
 * both the character's callback and the mappings point at this world.
 */
#include "World/World.h"

#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/WaterBalloon.h"
#include "Sound/SoundManager.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameState.h"

#include <algorithm>
#include <iterator>

namespace Rururuvo {

using Torvane::Color;
using Torvane::SharedPtr;
using Torvane::SoundEffectInstance;
using Torvane::SoundManager;
using Torvane::Vector2;

namespace {

// A row's position is its index in mStripStepTable, so rows may not be reordered.
const World::StripStep kStripSteps[World::kStripStepCount] = {
    {{1, 1}, Vector2(1, 1), Vector2(1, 1), -1, -1, {1, 1}},
    {{2, 8}, Vector2(-1, 1), Vector2(1, 1), 8, 1, {1, 1}},
    {{4, 1}, Vector2(1, 1), Vector2(1, -1), 1, 2, {2, 2}},
    {{4, 8}, Vector2(1, 1), Vector2(1, 1), 1, -1, {2, 1}},
    {{8, 2}, Vector2(1, -1), Vector2(-1, -1), 2, 4, {4, 4}},
    {{2, 8}, Vector2(-1, 1), Vector2(1, 1), 8, 1, {1, 1}},
    {{8, 1}, Vector2(1, -1), Vector2(1, -1), 2, -1, {4, 2}},
    {{8, 8}, Vector2(1, -1), Vector2(1, 1), 2, -1, {4, 1}},
    {{1, 4}, Vector2(-1, -1), Vector2(-1, 1), 4, 8, {8, 8}},
    {{2, 4}, Vector2(-1, 1), Vector2(-1, 1), 8, -1, {1, 8}},
    {{4, 1}, Vector2(1, 1), Vector2(1, -1), 1, -1, {2, 2}},
    {{4, 4}, Vector2(1, 1), Vector2(-1, 1), 1, -1, {2, 8}},
    {{1, 2}, Vector2(-1, -1), Vector2(-1, -1), 4, -1, {8, 4}},
    {{2, 2}, Vector2(-1, 1), Vector2(-1, -1), 8, -1, {1, 4}},
    {{1, 1}, Vector2(-1, -1), Vector2(1, -1), 4, -1, {8, 2}},
    {{1, 1}, Vector2(1, 1), Vector2(1, 1), -1, -1, {1, 1}},
};

// Neighbourhood codes at which the grid clean-up clears a solid cell. Each is a sum of
// mNeighbourBits weights: 72 is 8 + 64, filled left and below only. The corner codes 11, 22, 104
// and 208 are not listed, which leaves them to the clean-up's own corner rules.
const int kEdgeMasks[] = {0,   1,   2,   3,   4,   5,   6,   8,   9,   10,  12,  13,  16,  17,  18,  19,  20,
                          24,  30,  32,  33,  34,  36,  40,  42,  48,  54,  57,  60,  62,  64,  65,  66,  68,
                          71,  72,  75,  80,  84,  96,  102, 108, 110, 120, 126, 128, 129, 130, 132, 136, 139,
                          144, 153, 156, 160, 189, 192, 195, 200, 203, 209, 210, 219, 226, 231};

// The cast is unchecked: Parameters must be the type the caller really passes, and the pointer
// must not be null. The reference points into the caller's data, so handlers copy what they keep.
template <typename Parameters>
const Parameters& answer(void* parameters)
{
    return *static_cast<const Parameters*>(parameters);
}

} // namespace

World::World(float cellSize, int cellsAcrossScreen)
    : mCellSize(cellSize)
    , mCellsAcrossScreen(cellsAcrossScreen)
    , mWorldBounds(Vector2(0, 0), Vector2(0, 0))
    , mMaterialEdgeClass{}
    , mOutlineThickness{}
    , mCellsPerFrozenParticle(RururuvoConstants::CELLS_PER_FROZEN_PARTICLE)
    , mParallaxFactor(0.0f)
    , mFluidRuleFlags{true, true}
    , mConverterFluids{}
    , mTouchSpoutFluids{}
    , mOpenSpoutFluids{}
    , mDuckSets{false, false, false}
    , mEditorMode(false)
    , mBonusLevel(false)
    , mMysteryLevel(false)
    , mDuckLock(false)
    , mChallengeMode(false)
    , mDigFingerId(-1)
    , mOneCutReported(0)
    , mDigStrokes(0)
    , mDugThisStroke(false)
    , mLavaBurntAlgae(false)
    , mWaterLost(false)
    , mLastFrameTime(0.0f)
    , mCharacter(nullptr)
    , mRoomPosition(-1.0f, -1.0f)
    , mPendingLoads(0)
    , mLoadFailed(false)
    , mLevelTime(0.0f)
    , mTimeScale(1.0f)
    , mStepAccumulator(0.0f)
    , mMusicTimer(0.0f)
    , mWaterExitTimer(0.0f)
    , mCoalSoundTimer(0.0f)
    , mDigLoopSoundTimer(0.0f)
    , mBalloonSoundTimer(0.0f)
    , mSpoutStateSoundTimer(0.0f)
    , mYSwitchSoundTimer(0.0f)
    , mPlopHoldTimer(0.0f)
    , mPlopLoopTimer(0.0f)
    , mPlopsThisFrame(0)
    , mPlopPitch(1.0f)
    , mRemoveAboveTop(false)
    , mTopRemovalHeight(0.0f)
    , mLegacyBalloonAlgaeCollisions(false)
    , mCollectiblePoofPosition(0.0f, 0.0f)
    , mCollectiblePoofCountdown(-1)
{
    // Overwrites all of mOutlineThickness, so it has to come before the tweaker gets pointers into
    // that array; afterwards it would undo a tweaked value.
    _initLookupTables();

    mFillVerts.resize(RururuvoConstants::MATERIAL_FILL_MAX_VERTS);
    mEdgeVerts.resize(RururuvoConstants::MATERIAL_EDGE_MAX_VERTS);

    // The index is the material number, from 1 for dirt to 4 for rock shadow. Passing this as the
    // owner lets the destructor withdraw all five mappings with one call.
    Torvane::ValueTweaker::mapTweakableValue("OUTLINE_THICKNESS_DIRT", &mOutlineThickness[1], this);
    Torvane::ValueTweaker::mapTweakableValue("OUTLINE_THICKNESS_ROCK", &mOutlineThickness[2], this);
    Torvane::ValueTweaker::mapTweakableValue("OUTLINE_THICKNESS_ROCKHILIGHT", &mOutlineThickness[3], this);
    Torvane::ValueTweaker::mapTweakableValue("OUTLINE_THICKNESS_ROCKSHADOW", &mOutlineThickness[4], this);
    Torvane::ValueTweaker::mapTweakableValue("CELLS_PER_FROZEN_PARTICLE", &mCellsPerFrozenParticle, this);

    mRoomSize = Vector2(27.5f, -27.5f);

    // Each group sent to _gotOtherSE needs a case there, or its sound is dropped.
    _requestSound(1, &World::_gotOtherSE);
    _requestSound(285, &World::_gotOtherSE);
    for (int group = 30; group <= 32; ++group)
        _requestSound(group, &World::_gotAlgaeSE);
    for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind) {
        if (kind < 2) {
            // Empty entries hold the places of kinds 0 and 1, so that kind 2, group 42, lands at
            // index 2. The handler appends, so index and kind agree as long as the answers arrive
            // in the order of the requests.
            mMixSounds.push_back(SharedPtr<SoundEffectInstance>());
            mMixSoundTimers.push_back(0.0f);
        } else {
            _requestSound(40 + kind, &World::_gotMixSE);
        }
    }
    for (int group = 70; group <= 74; ++group)
        _requestSound(group, &World::_gotSpoutSE);
    for (int group : {113, 180, 201, 202})
        _requestSound(group, &World::_gotOtherSE);
    for (int group : {250, 260})
        _requestSound(group, &World::_gotFanSE);
    for (int group : {261, 271, 300, 301})
        _requestSound(group, &World::_gotOtherSE);

    mPlopCounts.setCapacity(5);
    mGameState.reset(new GameState(this));
    // With 20 cells across, the scale is 1/21, about 0.048, and negative in y.
    mParallaxScale = Vector2(1.0f / (mCellsAcrossScreen + 1), -1.0f / (mCellsAcrossScreen + 1));
}

// Members are destroyed after this body, so mGameState and the lists still exist while the
// objects' destructors run.
World::~World()
{
    // The buffers' GL names die before the grids that index them.
    _deleteMaterialBuffers();
    _deleteObjects();
    _detachCharacter();
    Torvane::ValueTweaker::removeMappingsForOwner(this);
}

void World::_deleteMaterialBuffers()
{
    // Resetting the grids alone would lose the buffer names without freeing them in GL, so each
    // cell's entries are deleted first; that needs a current GL context. Either grid may be null.
    for (auto* buffers : {mFillBuffers.get(), mEdgeBuffers.get()}) {
        if (!buffers)
            continue;
        const int count = buffers->width * buffers->height;
        for (int i = 0; i < count; ++i) {
            for (auto& entry : buffers->data[i]) {
                const GLuint name = entry.second.buffer;
                glDeleteBuffers(1, &name);
            }
            buffers->data[i].clear();
        }
    }
    mFillBuffers.reset();
    mEdgeBuffers.reset();
}

void World::_deleteObjects()
{
    // A balloon lets go of its spout when it is deleted; here the spout may
    // already be gone, whichever way the list runs.
    // An object can carry the balloon's type without being one (a level file
    // names its type), so the kind is asked of the object itself.
    for (InteractiveObject* object : mObjects)
        if (auto* balloon = dynamic_cast<WaterBalloon*>(object))
            balloon->mAttachedSpout = nullptr;
    while (!mObjects.empty()) {
        // The object is still in the list while its destructor runs. It may be in only one of the
        // two lists, or it would be deleted twice.
        delete mObjects.back();
        mObjects.pop_back();
    }
    while (!mDroppedObjects.empty()) {
        delete mDroppedObjects.back();
        mDroppedObjects.pop_back();
    }
    mObjectKinds.clear();
}

// Binds the handler to this world. Several groups may share a handler, which then tells them apart
// by groupID or just appends the sound to a list.
void World::_requestSound(int group, void (World::*handler)(void*))
{
    SharedPtr<Torvane::Callback> callback = Torvane::static_pointer_cast<Torvane::Callback>(
        SharedPtr<Torvane::MemberCallback<World>>(new Torvane::MemberCallback<World>(this, handler)));
    SoundManager::getInstancePtr()->newSoundFromGroup(group, callback, Torvane::PropertyList());
}

void World::_initLookupTables()
{
    // Weights run row by row from upper left to lower right, each a separate bit, with 0 for the
    // cell itself. The clean-up indexes them by (dy + 1) * 3 + dx + 1: the cell above has index 1
    // and weight 2.
    mNeighbourBits = {1, 2, 4, 8, 0, 16, 32, 64, 128};
    mEdgeMaskSet = std::set<int>(std::begin(kEdgeMasks), std::end(kEdgeMasks));

    for (int i = 0; i < kStripStepCount; ++i)
        mStripStepTable[i] = kStripSteps[i];

    const int edgeClass[kMaterialCount] = {0, 5, 1, 1, 1, 5, 1, 2};
    std::copy(std::begin(edgeClass), std::end(edgeClass), mMaterialEdgeClass);
    const float thickness[kOutlineMaterialCount] = {0.0f, 0.9f, 0.9f, 0.0f, 0.0f};
    std::copy(std::begin(thickness), std::end(thickness), mOutlineThickness);

    // Read when the tables are filled, so switching the mode later does not by itself change these
    // colours.
    const bool grey = GameSettings::greyscaleMode;
    const Color dirt = grey ? Color(189, 189, 189, 255) : Color(240, 177, 121, 255);
    const Color rock = grey ? Color(56, 56, 56, 255) : Color(47, 47, 130, 255);
    mOutlineColours[0] = Color(0, 0, 0, 0);
    mOutlineColours[1] = dirt;
    for (int material = 2; material < kOutlineMaterialCount; ++material)
        mOutlineColours[material] = rock;
}

void World::_gotOtherSE(void* parameters)
{
    const auto& loaded = answer<SoundManager::SoundInstanceLoadedParameters>(parameters);
    switch (loaded.groupID) {
    case 1:
        mDigSound = loaded.sound;
        break;
    case 285:
        mDigLoopSound = loaded.sound;
        break;
    case 113:
        mSwitchSound = loaded.sound;
        break;
    case 180:
        mCoalSound = loaded.sound;
        break;
    case 201:
        mBalloonSounds[0] = loaded.sound;
        break;
    case 202:
        mBalloonSounds[1] = loaded.sound;
        break;
    case 261:
        mSpoutStateSound = loaded.sound;
        break;
    case 271:
        mYSwitchSound = loaded.sound;
        break;
    case 300:
        mPlopSounds[0] = loaded.sound;
        break;
    case 301:
        mPlopSounds[1] = loaded.sound;
        break;
    default:
        break;
    }
}

// The three lists share one index, so they must grow together.
void World::_gotAlgaeSE(void* parameters)
{
    mAlgaeSounds.push_back(answer<SoundManager::SoundInstanceLoadedParameters>(parameters).sound);
    mAlgaeSoundPitches.push_back(1.0f);
    mAlgaeSoundTimers.push_back(0.0f);
}

// Appends behind the two empty entries the constructor made.
void World::_gotMixSE(void* parameters)
{
    mMixSounds.push_back(answer<SoundManager::SoundInstanceLoadedParameters>(parameters).sound);
    mMixSoundTimers.push_back(0.0f);
}

void World::_gotSpoutSE(void* parameters)
{
    mSpoutSounds.push_back(answer<SoundManager::SoundInstanceLoadedParameters>(parameters).sound);
    mSpoutSoundTimers.push_back(0.0f);
}

void World::_gotFanSE(void* parameters)
{
    mFanSounds.push_back(answer<SoundManager::SoundInstanceLoadedParameters>(parameters).sound);
    // Fan timers start at -1, unlike the 0 of the other sound lists, and the state list has to
    // grow along with them.
    mFanSoundTimers.push_back(-1.0f);
    mFanSoundStates.push_back(0);
}

} // namespace Rururuvo
