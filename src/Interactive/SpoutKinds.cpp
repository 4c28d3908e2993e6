/*
 * Registers two object kinds, "spout" and "yswitch", by filling tables of functions that callers
 * can use while holding only InteractiveObject pointers. The linking and goal functions are shared
 * through plumbingKind; each register function then adds its own creator and hands the finished
 * table to ObjectKinds. The creators attach World handlers before returning, so a new object can
 * report state changes from the start.
 */
#include "Interactive/FluidConverter.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"
#include "Utilities/Logger.h"
#include "World/GameState.h"
#include "World/World.h"

namespace Rururuvo {

namespace {

// The links every spout-like kind takes part in; Y-switches pass on
// particles like relays.
ObjectKind plumbingKind()
{
    ObjectKind kind;
    kind.connectSpout = [](InteractiveObject* carrier, InteractiveObject* target, float probability, int port) {
        // The target can be of any kind, so its type is tested at run time. The carrier is cast
        // unchecked and must come from a kind that uses this table.
        auto* receiver = dynamic_cast<Spout*>(target);
        if (!receiver) {
            Torvane::Logger::printf("Objects", Torvane::Logger::SEVERITY_WARN, "spout link %s -> %s: not a spout\n",
                                    carrier->getName(), target->getName());
            return;
        }
        // Only 1 and 2 select the side ports; any other number, such as 7 or -1, enters at the
        // top.
        const YSwitchPort entry = port == YSP_LEFT ? YSP_LEFT : port == YSP_RIGHT ? YSP_RIGHT : YSP_TOP;
        static_cast<Spout*>(carrier)->addConnectedSpout(receiver, probability, entry);
    };
    kind.isGoal = [](const InteractiveObject* spout) { return static_cast<const Spout*>(spout)->mIsGoal; };
    kind.goalPreset = [](const InteractiveObject* spout) { return static_cast<const Spout*>(spout)->mGoalPreset; };
    kind.makeGoalDrain = [](World& world, InteractiveObject* object) {
        auto* drain = static_cast<Spout*>(object);
        // The drain is listed even without a game state, but then its add-particles callback is
        // left as it was.
        world.mGoalDrains.push_back(drain);
        if (world.mGameState)
            drain->mAddParticlesCallback = Torvane::static_pointer_cast<Torvane::Callback>(
                Torvane::SharedPtr<Torvane::MemberCallback<GameState>>(new Torvane::MemberCallback<GameState>(
                    world.mGameState.get(), &GameState::_addParticleCallback)));
    };
    kind.connectConverter = [](InteractiveObject* spout, InteractiveObject* converter) {
        // An object that is not a converter is ignored and an earlier link stays in place.
        if (auto* source = dynamic_cast<FluidConverter*>(converter))
            static_cast<Spout*>(spout)->mConnectedConverter = source;
    };
    return kind;
}

} // namespace

void registerSpoutKind()
{
    ObjectKind kind = plumbingKind();
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* spout = new Spout(entry.position, entry.angle, entry.scale, world.mFluids.get(), Spout::SPOUT_OPEN);
        spout->mStateCallback = world.handler(&World::_spoutStateChangeCallback);
        return spout;
    };
    // Gives -1 for other spout types, for finite spouts and for an infinite touch spout whose
    // queue is empty.
    kind.endlessTouchFluid = [](const InteractiveObject* object) {
        const auto* spout = static_cast<const Spout*>(object);
        return spout->mSpoutType == Spout::SPOUT_TOUCH && spout->mInfiniteParticles ? spout->frontFluid() : -1;
    };
    kind.endlessOpenFluid = [](const InteractiveObject* object) {
        const auto* spout = static_cast<const Spout*>(object);
        return spout->mSpoutType == Spout::SPOUT_OPEN && spout->mInfiniteParticles ? spout->frontFluid() : -1;
    };
    kind.cutsHole = [](const InteractiveObject* drain) { return static_cast<const Spout*>(drain)->mCutHole; };
    ObjectKinds::registerKind("spout", kind);
}

void registerYSwitchKind()
{
    // The endless-fluid and hole functions are not assigned here, so they keep the defaults of
    // ObjectKind.
    ObjectKind kind = plumbingKind();
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* fork = new YSwitch(entry.position, entry.angle, entry.scale);
        fork->mStateCallback = world.handler(&World::_ySwitchStateChangeCallback);
        fork->mSwitchedCallback = world.handler(&World::_ySwitchSwitchedCallback);
        return fork;
    };
    ObjectKinds::registerKind("yswitch", kind);
}

} // namespace Rururuvo
