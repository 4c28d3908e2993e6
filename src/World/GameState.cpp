/*
 * Keeps track of whether a level is won or lost. init fills the drain goals and the two duck lists
 * from a preset; the callbacks for particles, ducks, switches, spouts and explosions then change
 * flags and counters, and update turns these into mGameWon, mGameLost and a lose reason. Rules
 * parsed by setAdditionalRequirements lie on top: when hasRequirements is true, isGameWon answers
 * from them instead of from mGameWon alone. reset clears the fluid pointer, and update does
 * nothing until init has fetched it again.
 */
#include "World/GameState.h"

#include "Game/GameSettings.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Sound/SoundManager.h"
#include "Utilities/NumberText.h"
#include "Utilities/StringHelper.h"
#include "World/World.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Rururuvo {

using RururuvoConstants::FluidType;

namespace {

// Particles a drain must take for its goal to be filled. Pobble drains go on accepting up to 30;
// Tolvek drains stop at 20, the required amount itself.
constexpr float kRequiredAmount = 20.0f;
constexpr float kPobbleMaximum = 30.0f;
constexpr float kTolvekMaximum = 20.0f;
constexpr int kStreamSoundGroup = 20;
constexpr int kFillSoundGroup = 21;
// The fluid type is added to this base, so each fluid has a sound group of its own.
constexpr int kWrongFluidSoundGroup = 50;
constexpr int kShownDuckLimit = 3;
constexpr int kDuckLockLimit = 12;

template <typename T>
bool contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The C "%i" rule: decimal, 0x hexadecimal or 0 octal; what does not parse is 0.
int parseInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str())
        return 0;
    // Where long is wider than int, a plain cast could wrap to another sign; clamped, 5000000000
    // becomes INT_MAX.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float parseFloat(const std::string& text)
{
    float value = 0.0f;
    Torvane::NumberText::scanFloats(text.c_str(), &value, 1);
    return value;
}

std::vector<std::string> parseList(const std::string& text) { return Torvane::StringHelper::split(text, ','); }

int clampCount(int count, int most) { return std::clamp(count, 0, most); }

} // namespace

// Keeps plain pointers to the world and its fluids, so both must outlive their use here. `world`
// is read at once and must not be null.
GameState::GameState(World* world)
    : mWorld(world)
    , mFluids(world->mFluids.get())
    , mGameWon(false)
    , mGameLost(false)
    , mAllSecondaryGoalsFilled(false)
    , mAllSecondaryGoalsFailed(false)
    , mLoseReason(LR_NONE)
    , mSecondaryGoalsOnly(false)
    , mPreset(PRESET_NONE)
    , mSoundCooldown(0.0f)
    , mStreamSoundTimer(0.0f)
    , mParticlesSinceSound(0)
    , mWinTimer(0.0f)
    , mDucksCollected(0)
    , mBombExplosions(0)
    , mMixingExplosions(0)
    , mYSwitchFlips(0)
{
    _clearRequirements();
}

// Puts the parsed rules into their off state. -1 marks a number as unset, because 0 is a real
// rule: "ducks:0" asks that no duck be collected. The names of used switches, active spouts and
// popped balloons are play records rather than rules, but they go too, so that names from one
// level cannot match the rules of the next.
void GameState::_clearRequirements()
{
    mWaitForWin = true;
    mWinWait = -1.0f;
    mDucksRequired = -1;
    mNoSpoutNames.clear();
    mActiveSpoutNames.clear();
    mNoSwitchNames.clear();
    mUsedSwitchNames.clear();
    mExplosionsRequired = -1;
    mOnlyBombs = false;
    mOnlyMixing = false;
    mIgnoreMixing = false;
    mIgnoreBombs = false;
    mNoDig = false;
    mNoAlgaeOoze = false;
    mYSwitchCountMax = -1;
    mLoseFluids.clear();
    mNoFingerPopNames.clear();
    mNoPopNames.clear();
    mBalloonPopReasons.clear();
}

// The goal and duck lists keep their old pointers until init empties them. With mFluids null,
// update returns before it reads any of them.
void GameState::reset()
{
    mWinTimer = 0.0f;
    mDucksCollected = 0;
    mBombExplosions = 0;
    mMixingExplosions = 0;
    mYSwitchFlips = 0;
    mGameWon = false;
    mGameLost = false;
    mAllSecondaryGoalsFilled = false;
    mAllSecondaryGoalsFailed = false;
    mLoseReason = LR_NONE;
    // A world that loads another level must not judge it by the last
    // level's rules: its own words are read again once it has loaded.
    _clearRequirements();
    mSecondaryGoalsOnly = false;
    // The world drops its fluids right after; init takes the new ones.
    mFluids = nullptr;
}

GameState::SecondaryGoal GameState::_secondaryGoalFor(StarSeed* duck)
{
    // Filled by position, so the values must follow the order of the struct's fields.
    SecondaryGoal goal{duck, false, false, static_cast<FluidType>(duck->mAllowedFluid),
                       duck->mStarType == StarSeed::STARTYPE_BABY, 0};
    // goalType is what the per-type counts compare with: three star types have a number of their
    // own, and any other duck goes by its allowed fluid.
    switch (duck->mStarType) {
    case StarSeed::STARTYPE_MEGA:
        goal.goalType = 5;
        break;
    case StarSeed::STARTYPE_BABY:
        goal.goalType = 6;
        break;
    case StarSeed::STARTYPE_TELEPORT:
        goal.goalType = 7;
        break;
    default:
        goal.goalType = duck->mAllowedFluid;
        break;
    }
    return goal;
}

// Any name other than "Tolvek", an empty one included, gets the Pobble preset.
void GameState::init(const std::string& character, std::vector<Spout*> goalDrains, std::vector<StarSeed*> ducks)
{
    init(character == "Tolvek" ? PRESET_TOLVEK : PRESET_POBBLE, std::move(goalDrains), std::move(ducks));
}

// Renews the lists, the preset and the fluid pointer only; counters, win and lose flags and
// mSecondaryGoalsOnly go back to their start in reset, so a reused tracker needs reset first.
// Ducks are read here and must not be null. A preset that matches neither branch leaves no goals,
// and update then has nothing to do.
void GameState::init(StatePreset preset, std::vector<Spout*> goalDrains, std::vector<StarSeed*> ducks)
{
    mGoalFluids.clear();
    mIgnoredFluids.clear();
    mGoals.clear();
    mSecondaryGoals.clear();
    mPlatinumSecondaryGoals.clear();
    mPreset = preset;
    mFluids = mWorld->mFluids.get();

    if (preset == PRESET_POBBLE || preset == PRESET_TOLVEK) {
        const bool pobble = preset == PRESET_POBBLE;
        mGoalFluids.push_back(pobble ? RururuvoConstants::FT_WATER : RururuvoConstants::FT_CONTAMINATED_WATER);
        mIgnoredFluids.push_back(RururuvoConstants::FT_STEAM);
        for (Spout* drain : goalDrains)
            mGoals.push_back(Goal{drain, 0.0f, kRequiredAmount, pobble ? kPobbleMaximum : kTolvekMaximum, false});
        // Under Pobble a duck of both kinds counts on both lists; under
        // Tolvek every duck also counts on the platinum list.
        const int platinumBits = pobble ? InteractiveObject::PT_PLATINUM : InteractiveObject::PT_BOTH;
        for (StarSeed* duck : ducks) {
            if (duck->mPlatinumType & InteractiveObject::PT_NORMAL)
                mSecondaryGoals.push_back(_secondaryGoalFor(duck));
            if (duck->mPlatinumType & platinumBits)
                mPlatinumSecondaryGoals.push_back(_secondaryGoalFor(duck));
        }
        // reset leaves loaded sounds in place, so a later init asks only for those still absent.
        if (!mFillSound)
            _requestGoalSound(kFillSoundGroup, false);
        if (!mStreamSound)
            _requestGoalSound(kStreamSoundGroup, false);
    } else if (preset == PRESET_DUCKS_ONLY) {
        for (StarSeed* duck : ducks) {
            if (duck->mPlatinumType & InteractiveObject::PT_NORMAL)
                mSecondaryGoals.push_back(_secondaryGoalFor(duck));
            if (duck->mPlatinumType & InteractiveObject::PT_BOTH)
                mPlatinumSecondaryGoals.push_back(_secondaryGoalFor(duck));
            // Without drains, the fluids the ducks allow become the goal fluids, each listed once,
            // so update can tell when none of them can be had any more.
            const FluidType allowed = static_cast<FluidType>(duck->mAllowedFluid);
            if (!contains(mGoalFluids, allowed))
                mGoalFluids.push_back(allowed);
        }
        mSecondaryGoalsOnly = true;
    }
}

// The sound is not returned but handed to _gotSE. The "play" property goes along with the request
// and is looked up there in userData, which decides whether the sound starts on arrival.
void GameState::_requestGoalSound(int group, bool play)
{
    Torvane::PropertyList properties;
    if (play)
        properties.setValueForKey("play", Torvane::Property(1));
    Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
        group,
        Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<GameState>>(
            new Torvane::MemberCallback<GameState>(this, &GameState::_gotSE))),
        properties);
}

// Serves both goal sounds and tells them apart by group; another group returns before anything is
// stored or played. A null sound is stored as it comes, so users of the two members test them
// first.
void GameState::_gotSE(void* parameters)
{
    const auto& loaded = *static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (loaded.groupID == kStreamSoundGroup)
        mStreamSound = loaded.sound;
    else if (loaded.groupID == kFillSoundGroup)
        mFillSound = loaded.sound;
    else
        return;
    if (loaded.sound && loaded.userData.getValueForKey("play"))
        loaded.sound->play(1.0f);
}

// Reads words parted by spaces, each a bare key or key:value. "nodig ducks:3 nospout:a,b" sets
// mNoDig, a count of 3 and two spout names. The words add to what is already set, and a list or
// number given twice keeps its last value, except losefluid, which gathers. Unknown keys are
// passed over.
void GameState::setAdditionalRequirements(std::string& requirements)
{
    for (const std::string& word : Torvane::StringHelper::split(requirements, ' ')) {
        if (word.empty())
            continue;
        const size_t colon = word.find(':');
        const std::string key = word.substr(0, colon);
        // A colon with nothing behind it counts as no value, so "ducks:" is skipped further down
        // instead of being read as 0.
        const bool hasValue = colon != std::string::npos && colon + 1 < word.size();
        const std::string value = hasValue ? word.substr(colon + 1) : std::string();

        if (key == "nodig")
            mNoDig = true;
        else if (key == "noalgaeooze")
            mNoAlgaeOoze = true;
        else if (key == "onlybombs") {
            // Each of the two words switches the other off, so the later one counts; both together
            // would forbid every kind of explosion.
            mOnlyBombs = true;
            mOnlyMixing = false;
        } else if (key == "onlymixing") {
            mOnlyMixing = true;
            mOnlyBombs = false;
        } else if (key == "ignoremixing")
            mIgnoreMixing = true;
        else if (key == "ignorebombs")
            mIgnoreBombs = true;
        else if (!hasValue)
            continue;
        else if (key == "ducks")
            mDucksRequired = parseInt(value);
        else if (key == "explosions")
            mExplosionsRequired = parseInt(value);
        else if (key == "nospout")
            mNoSpoutNames = parseList(value);
        else if (key == "noswitch")
            mNoSwitchNames = parseList(value);
        else if (key == "waitforwin")
            mWaitForWin = parseInt(value) == 1;
        else if (key == "losefluid") {
            for (const std::string& name : parseList(value))
                mLoseFluids.insert(RururuvoConstants::stringToFluidType(name));
        } else if (key == "nofingerpop")
            mNoFingerPopNames = parseList(value);
        else if (key == "nopop")
            mNoPopNames = parseList(value);
        else if (key == "winwait")
            mWinWait = parseFloat(value);
        else if (key == "yswitchcount")
            mYSwitchCountMax = parseInt(value);
    }
}

// Chooses the list that is judged, anew on each call: the platinum list under the duck lock or in
// the mystery storyline, the normal one otherwise. Callbacks, counts and update all go through
// here, so they agree on the list.
const std::vector<GameState::SecondaryGoal>& GameState::_activeDucks() const
{
    const bool platinum = mWorld->mDuckLock || GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY;
    return platinum ? mPlatinumSecondaryGoals : mSecondaryGoals;
}

std::vector<GameState::SecondaryGoal>& GameState::_activeDucks()
{
    // Casting const away is valid because this overload runs only on a non-const object; the
    // choice itself stays in one place.
    return const_cast<std::vector<SecondaryGoal>&>(static_cast<const GameState*>(this)->_activeDucks());
}

// Answers false while mFluids is null, between reset and init.
bool GameState::_hasLiveParticles(int fluidType) const
{
    return mFluids && mFluids->getParticlesForFluid(fluidType)->mNumParticles > 0;
}

bool GameState::_anyLoseFluidLeft() const
{
    for (FluidType fluid : mLoseFluids)
        if (_hasLiveParticles(fluid))
            return true;
    return false;
}

// Decides what a goal drain does with arriving particles and writes the answer back into
// record.count, where 0 refuses them. A batch is taken whole or not at all: with 19 in the drain
// and 2 arriving, Pobble takes both (21 of 30), while Tolvek refuses both (21 of 20). Particles at
// a spout that is no goal keep their count and only add to the sound counter.
void GameState::_addParticleCallback(void* parameters)
{
    auto& record = *static_cast<Spout::AddParticlesCallbackParameters*>(parameters);
    auto goal = std::find_if(mGoals.begin(), mGoals.end(), [&](const Goal& g) { return g.spout == record.spout; });
    if (goal != mGoals.end()) {
        if (contains(mIgnoredFluids, record.fluidType)) {
            record.count = 0;
            return;
        }
        if (contains(mGoalFluids, record.fluidType) && !mGameLost) {
            if (goal->current + record.count > goal->maximum) {
                record.count = 0;
                return;
            }
            goal->current += static_cast<float>(record.count);
        } else {
            // This branch also takes goal fluid once the game is lost. It measures against
            // `required`, so a drain already holding 20 refuses a wrong particle instead of
            // failing.
            if (goal->current + record.count > goal->required) {
                record.count = 0;
                return;
            }
            // Only the first wrong batch at a drain sets the reason. The sum relies on the lose
            // reasons following the fluid types in order, 3 apart; mud has a constant of its own.
            if (!goal->failed) {
                goal->failed = true;
                mLoseReason = record.fluidType == RururuvoConstants::FT_MUD ? LR_WRONG_FLUID_TOXIC
                                                                            : record.fluidType + 3;
            }
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kWrongFluidSoundGroup + record.fluidType,
                                                                        1.0f, 1.0f);
            // The raised count also reaches mParticlesSinceSound: one wrong particle becomes 3, or
            // 6 for water, which is above the 2 at which audioUpdate changes to the stream sound.
            record.count += record.fluidType == RururuvoConstants::FT_WATER ? 5 : 2;
        }
    }
    if (record.count >= 1)
        mParticlesSinceSound += record.count;
}

// Updates the duck's entry on the active list only. mDucksCollected goes up once per report that
// says filled, and only under a "ducks" rule, even when the duck is on no list.
void GameState::_starChangeCallback(void* parameters)
{
    const auto& record = *static_cast<StarSeed::StarGoalCallbackParameters*>(parameters);
    for (SecondaryGoal& goal : _activeDucks()) {
        if (goal.star == record.star) {
            goal.filled = record.filled;
            goal.failed = record.failed;
            break;
        }
    }
    if (mDucksRequired >= 0 && record.filled)
        ++mDucksCollected;
}

void GameState::_ySwitchFlipped(void*) { ++mYSwitchFlips; }

void GameState::_switchChangeCallback(void* parameters)
{
    // The names form a set, so using a switch again changes nothing; a report without a switch is
    // ignored.
    const auto* report = static_cast<const Switch::SwitchCallbackParameters*>(parameters);
    if (report && report->switchObject)
        mUsedSwitchNames.insert(report->switchObject->getName());
}

// An explosion without a source counts as mixing, one with a source as a bomb. The ignore flags
// act at the moment of counting, so setting them later takes nothing back.
void GameState::_notifyExplosion(const Torvane::Vector2&, InteractiveObject* source)
{
    if (!source) {
        if (!mIgnoreMixing)
            ++mMixingExplosions;
    } else if (!mIgnoreBombs) {
        ++mBombExplosions;
    }
}

// Spouts are recorded whether or not a rule names them; the requirement checks compare the names
// later.
void GameState::_notifySpoutActivity(Spout* spout)
{
    if (spout)
        mActiveSpoutNames.insert(spout->getName());
}

// Asks whether more of this fluid can still turn up: first directly, as live particles or
// something that can produce it, then through conversions in the level. update declares the level
// out of fluid only when this is false for every goal fluid.
bool GameState::_isGoalFluidAlive(FluidType fluid) const
{
    World& world = *mWorld;
    if (_hasLiveParticles(fluid) || world.hasOrCanProduce(fluid))
        return true;
    // Coal boils water into steam and cold icicles drip steam out as water.
    const bool hasCoal = !world.mCoalDots.empty();
    const bool hasIcicles = !world.mIcyHots.empty();
    const bool steamOrWater = fluid == RururuvoConstants::FT_STEAM || fluid == RururuvoConstants::FT_WATER;
    // With coal and icicles together the steps can be chained: contaminated water boils to steam,
    // which drips out as water. So any one of the three fluids will do for either goal.
    if (steamOrWater && hasIcicles && hasCoal &&
        (world.hasOrCanProduce(RururuvoConstants::FT_WATER) ||
         world.hasOrCanProduce(RururuvoConstants::FT_CONTAMINATED_WATER) ||
         world.hasOrCanProduce(RururuvoConstants::FT_STEAM)))
        return true;
    // From here on a single step must be enough: with coal but no icicles, water can become steam,
    // but steam cannot become water.
    if (fluid == RururuvoConstants::FT_STEAM && hasCoal &&
        (world.hasOrCanProduce(RururuvoConstants::FT_WATER) ||
         world.hasOrCanProduce(RururuvoConstants::FT_CONTAMINATED_WATER)))
        return true;
    if (fluid == RururuvoConstants::FT_WATER && hasIcicles && world.hasOrCanProduce(RururuvoConstants::FT_STEAM))
        return true;
    if (world.mConverterFluids[static_cast<size_t>(fluid)]) {
        // Any touch spout will do, whatever its fluid, since the converter is what makes the goal
        // fluid.
        const bool infiniteTouchSpout = std::any_of(world.mTouchSpoutFluids.begin(), world.mTouchSpoutFluids.end(),
                                                    [](uint8_t flag) { return flag != 0; });
        // Whatever a spout still holds can pass through the converter and come out as the goal fluid.
        const bool queuedParticle =
            std::any_of(world.mObjects.begin(), world.mObjects.end(), [](const InteractiveObject* object) {
                // The type must be tested before the cast below, which is valid only for spouts.
                if (object->mObjectType != InteractiveObject::OT_SPOUT)
                    return false;
                const int kind = static_cast<const Spout*>(object)->frontFluid();
                return kind >= 0 && kind < RururuvoConstants::NUM_FLUID_TYPES;
            });
        if (infiniteTouchSpout || queuedParticle)
            return true;
    }
    return false;
}

// Judges drains, then ducks, then the fluid supply, until the level is won or lost; after that
// only the win timer and the goal sound go on. Outside the duck-only mode at least one drain is
// needed, or the call returns at once.
void GameState::update(float dt)
{
    if ((mGoals.empty() && !mSecondaryGoalsOnly) || !mFluids)
        return;

    // A level without any goal (no drain, no duck) has nothing to judge: it
    // is never won by the tracker, nor lost for want of a goal fluid.
    const bool judged = !mSecondaryGoalsOnly || getNumSecondaryGoals() > 0;
    if (judged && !mGameWon && !mGameLost) {
        if (!mSecondaryGoalsOnly) {
            size_t filled = 0;
            size_t failed = 0;
            for (const Goal& goal : mGoals) {
                // Filled is tested before failed, so a drain that took a wrong fluid but still
                // reached its amount counts as filled.
                if (goal.required <= goal.current)
                    ++filled;
                else if (goal.failed)
                    ++failed;
            }
            // All drains must be filled to win and all must have failed to lose; one failed drain
            // of two decides nothing. mGoals cannot be empty here, or 0 == 0 would do both.
            if (filled == mGoals.size())
                mGameWon = true;
            if (failed == mGoals.size())
                mGameLost = true;
        }

        int filledCount = 0;
        int failedCount = 0;
        for (const SecondaryGoal& goal : _activeDucks()) {
            if (goal.filled)
                ++filledCount;
            else if (goal.failed)
                ++failedCount;
        }
        const int total = getNumSecondaryGoals();
        // Without ducks the total is 0, so the secondary goals count as filled at once. In
        // duck-only mode `judged` has already ruled that case out.
        if (filledCount >= total) {
            mAllSecondaryGoalsFilled = true;
            if (mSecondaryGoalsOnly)
                mGameWon = true;
        } else if (failedCount >= total) {
            mAllSecondaryGoalsFailed = true;
            if (mSecondaryGoalsOnly)
                mGameLost = true;
        } else if (filledCount + failedCount >= total && mSecondaryGoalsOnly) {
            // Every counted duck is decided, with at least one filled and at least one failed: the
            // duck-only level is still won.
            mGameWon = true;
        }

        // One goal fluid that can still be had is enough to keep the level going.
        const bool alive = std::any_of(mGoalFluids.begin(), mGoalFluids.end(),
                                       [this](FluidType fluid) { return _isGoalFluidAlive(fluid); });
        if (!alive) {
            mGameLost = true;
            mLoseReason = LR_OUT_OF_FLUID;
        }
    }

    // Runs until it has passed mWinWait, which is what _requirementsWon waits for. With the unset
    // -1 it stays at 0, and 0 >= -1 lets the win through without a wait.
    if (mGameWon && mWinTimer <= mWinWait)
        mWinTimer += dt;

    // The sound follows the first drain's fill, so levels with ducks only have none.
    if (!mSecondaryGoalsOnly)
        audioUpdate(dt, 0);
}

// Turns the particles counted since the last sound into one of two sounds: more than 2 play the
// stream sound, 1 or 2 the fill sound. The pitch rises with the drain: 15 of 30 gives a fill of
// 0.5 and a pitch of 1.5.
void GameState::audioUpdate(float dt, int goalIndex)
{
    float fill = 0.0f;
    if (goalIndex >= 0 && static_cast<size_t>(goalIndex) < mGoals.size()) {
        const Goal& goal = mGoals[static_cast<size_t>(goalIndex)];
        fill = goal.current / goal.maximum;
    }

    // Particles go on being counted during the cooldown, so a few single ones can add up to the
    // stream sound once it ends.
    if (mSoundCooldown > 0.0f) {
        mSoundCooldown -= dt;
    } else if (mParticlesSinceSound > 2) {
        if (mStreamSound) {
            const auto state = mStreamSound->getState();
            if (state == Torvane::SoundEffectInstance::SS_STOPPED)
                mStreamSound->play(1.0f);
            else if (state == Torvane::SoundEffectInstance::SS_PAUSED)
                mStreamSound->resume();
            mStreamSound->setPitch(fill + 1.0f);
        }
        // Each new batch starts this hold again, so the stream sound runs on while particles keep
        // coming. When the hold runs out the sound is paused, not stopped, and the next batch
        // resumes it.
        mStreamSoundTimer = 0.25f;
        mParticlesSinceSound = 0;
    } else if (mParticlesSinceSound > 0) {
        // A sound that is absent or not playing is requested anew, to be started by _gotSE when it
        // arrives.
        if (!mFillSound || mFillSound->getState() != Torvane::SoundEffectInstance::SS_PLAYING)
            _requestGoalSound(kFillSoundGroup, true);
        if (mFillSound) {
            // After a wrong fluid the pitch falls as the drain fills instead of rising: at a fill
            // of 0.5 it is 0.8 for contaminated and 0.6 for toxic. Other lose reasons leave the
            // pitch alone.
            if (mLoseReason == LR_NONE)
                mFillSound->setPitch(fill + 1.0f);
            else if (mLoseReason == LR_WRONG_FLUID_CONTAMINATED)
                mFillSound->setPitch(0.85f - 0.1f * fill);
            else if (mLoseReason == LR_WRONG_FLUID_TOXIC)
                mFillSound->setPitch(0.7f - 0.2f * fill);
        }
        mSoundCooldown = 0.1f;
        mParticlesSinceSound = 0;
    }

    if (mStreamSoundTimer > 0.0f) {
        mStreamSoundTimer -= dt;
        if (mStreamSoundTimer <= 0.0f && mStreamSound)
            mStreamSound->pause();
    }
}

// Names only the rules that can decide a level. The onlybombs, onlymixing, ignore, waitforwin and
// winwait words just shape other rules, so with those alone mGameWon still decides.
bool GameState::hasRequirements() const
{
    return mDucksRequired >= 0 || !mNoSpoutNames.empty() || !mNoSwitchNames.empty() || mExplosionsRequired >= 0 ||
           !mLoseFluids.empty() || !mNoFingerPopNames.empty() || !mNoPopNames.empty() || mNoDig || mNoAlgaeOoze ||
           mYSwitchCountMax >= 0;
}

// True when every rule that is set holds at this moment. Counts must match exactly: under
// "explosions:2" a third explosion rules out the win until reset, as the counters only go up.
bool GameState::_requirementsWon() const
{
    if (mDucksRequired >= 0 && mDucksCollected != mDucksRequired)
        return false;
    if (mExplosionsRequired >= 0 && mBombExplosions + mMixingExplosions != mExplosionsRequired)
        return false;
    if ((mOnlyBombs && mMixingExplosions >= 1) || (mOnlyMixing && mBombExplosions >= 1))
        return false;
    for (const std::string& name : mNoSpoutNames)
        if (mActiveSpoutNames.count(name))
            return false;
    for (const std::string& name : mNoSwitchNames)
        if (mUsedSwitchNames.count(name))
            return false;
    if (_anyLoseFluidLeft())
        return false;
    // A named balloon must have popped, and not by a finger; one that is still whole holds the win
    // back. The nopop names below ask the opposite, that no pop is recorded at all.
    for (const std::string& name : mNoFingerPopNames) {
        auto pop = mBalloonPopReasons.find(name);
        if (pop == mBalloonPopReasons.end() || pop->second == kPopReasonFinger)
            return false;
    }
    for (const std::string& name : mNoPopNames)
        if (mBalloonPopReasons.count(name))
            return false;
    if (mNoDig && mWorld->mDigStrokes != 0)
        return false;
    if (mNoAlgaeOoze && mWorld->mLavaBurntAlgae)
        return false;
    if (mYSwitchCountMax >= 0 && mYSwitchFlips > mYSwitchCountMax)
        return false;
    // On by default, so the level's own goals must be met as well and the wait must be over.
    // "waitforwin:0" lets the rules win by themselves.
    if (mWaitForWin && !(mGameWon && mWinTimer >= mWinWait))
        return false;
    return true;
}

// True when a rule is broken beyond repair. It is not the reverse of _requirementsWon: while the
// level is open both are false. Too many ducks or explosions fail at once, too few only when the
// time is up.
bool GameState::_requirementsFailed() const
{
    const bool timeIsUp = _timeIsUp();
    if (mDucksRequired >= 0 &&
        (mDucksCollected > mDucksRequired || (mDucksCollected < mDucksRequired && timeIsUp)))
        return true;
    if (mExplosionsRequired >= 0) {
        const int explosions = mBombExplosions + mMixingExplosions;
        if ((mOnlyBombs && mMixingExplosions > 0) || (mOnlyMixing && mBombExplosions > 0) ||
            explosions > mExplosionsRequired || (explosions < mExplosionsRequired && timeIsUp))
            return true;
    }
    for (const std::string& name : mNoSpoutNames)
        if (mActiveSpoutNames.count(name))
            return true;
    for (const std::string& name : mNoSwitchNames)
        if (mUsedSwitchNames.count(name))
            return true;
    for (const std::string& name : mNoFingerPopNames) {
        auto pop = mBalloonPopReasons.find(name);
        if (pop != mBalloonPopReasons.end() && pop->second == kPopReasonFinger)
            return true;
    }
    // A forbidden fluid may still be removed, so what is left of it counts against the player only
    // at the end of the time.
    if (timeIsUp && _anyLoseFluidLeft())
        return true;
    for (const std::string& name : mNoPopNames)
        if (mBalloonPopReasons.count(name))
            return true;
    if ((mNoDig && mWorld->mDigStrokes != 0) || (mNoAlgaeOoze && mWorld->mLavaBurntAlgae))
        return true;
    if (mYSwitchCountMax >= 0 && mYSwitchFlips > mYSwitchCountMax)
        return true;
    const std::vector<SecondaryGoal>& ducks = _activeDucks();
    const int failed = static_cast<int>(
        std::count_if(ducks.begin(), ducks.end(), [](const SecondaryGoal& goal) { return goal.failed; }));
    // Enough ducks must be left that have not failed: with 3 ducks, 2 of them failed, and
    // "ducks:2", 1 < 2 fails the level. The size is cast to int because the unset -1, compared as
    // unsigned, would be a huge number and fail every level.
    return static_cast<int>(ducks.size()) - failed < mDucksRequired;
}

bool GameState::isGameWon()
{
    return hasRequirements() ? _requirementsWon() : mGameWon;
}

// Changes state as well: a broken rule overwrites mLoseReason, so read the reason after this call.
// mGameLost counts even when there are rules, so a level that is out of fluid is lost with none of
// them broken.
bool GameState::isGameOver()
{
    if (hasRequirements() && _requirementsFailed()) {
        mLoseReason = LR_REQUIREMENTS_FAILED;
        return true;
    }
    return mGameLost;
}

// A running sum of current minus required, cut to a whole number at each drain. Drains at 25 and
// 18 give 5, then 18 + 5 - 20 = 3: one drain's shortfall eats into another's surplus, and the
// result can be negative.
int GameState::getGoalOverflow() const
{
    int overflow = 0;
    for (const Goal& goal : mGoals)
        overflow = static_cast<int>(goal.current + static_cast<float>(overflow) - goal.required);
    return overflow;
}

// At most 3, however long the list is; update judges against this clamped number and not against
// the list's length.
int GameState::getNumSecondaryGoals() const
{
    return clampCount(static_cast<int>(_activeDucks().size()), kShownDuckLimit);
}

int GameState::getNumSecondaryGoalsOfType(int type) const
{
    const std::vector<SecondaryGoal>& ducks = _activeDucks();
    const int count = static_cast<int>(std::count_if(ducks.begin(), ducks.end(), [type](const SecondaryGoal& goal) {
        return type == -1 || goal.goalType == type;
    }));
    // Comparing addresses tells which list _activeDucks chose: up to 12 are counted on the
    // platinum list, up to 3 on the normal one.
    return clampCount(count, &ducks == &mPlatinumSecondaryGoals ? kDuckLockLimit : kShownDuckLimit);
}

// A type of -1 counts ducks of every type. The limit is 12 on either list, so the result can be
// higher than getNumSecondaryGoals.
int GameState::getNumSecondaryGoalSuccesses(int type) const
{
    const std::vector<SecondaryGoal>& ducks = _activeDucks();
    const int count = static_cast<int>(std::count_if(ducks.begin(), ducks.end(), [type](const SecondaryGoal& goal) {
        return goal.filled && (type == -1 || goal.goalType == type);
    }));
    return clampCount(count, kDuckLockLimit);
}

int GameState::getNumSecondaryGoalFailures(int type) const
{
    const std::vector<SecondaryGoal>& ducks = _activeDucks();
    const int count = static_cast<int>(std::count_if(ducks.begin(), ducks.end(), [type](const SecondaryGoal& goal) {
        // A duck marked both filled and failed counts here and among the successes, while update
        // counts it as filled only.
        return goal.failed && (type == -1 || goal.goalType == type);
    }));
    return clampCount(count, kDuckLockLimit);
}

} // namespace Rururuvo
