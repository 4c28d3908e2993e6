// Feeds arbitrary bytes to the three readers of a character: as a skeleton
// file, as an animations file added to the shipped critter rig (so node and
// sprite tracks find the bones and sprites they name), and as the actor
// description of a critter actor. Each result is then played for a few steps,
// so what was read reaches the code that uses it. Files the input names
// (sprites, atlases, curves, emitters, sounds) resolve in the content tree;
// page uploads without a current GL context do nothing.
#include "Animation/AnimationManager.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/Vector2.h"
#include "Sound/AudioDeviceTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kInput = "/Skeletons/fuzz.xml";
const char* const kRig = "/Skeletons/Critter/critter.xml";

Torvane::Skeleton* sLoaded = nullptr;

void skeletonLoaded(void* data)
{
    sLoaded = static_cast<Torvane::Skeleton::SkeletonLoadedParameters*>(data)->skeleton;
}

Torvane::Skeleton* loadSkeleton(const std::string& path)
{
    sLoaded = nullptr;
    Torvane::Skeleton::loadSkeletonWithCallback(path, Torvane::SharedPtr<Torvane::Callback>(
                                                          new Torvane::Callback(&skeletonLoaded)),
                                                Torvane::Vector2(10.0f, 20.0f), 0.0f, Torvane::Vector2(1.0f, 1.0f),
                                                "fuzz");
    return sLoaded;
}

void playEveryAnimation(Torvane::Skeleton* skeleton)
{
    Torvane::AnimationManager& animations = skeleton->getAnimationManager();
    std::vector<std::string> names;
    for (const auto& entry : animations.getAnimations())
        names.push_back(entry.first);
    for (const std::string& name : names) {
        animations.playAnimation(name, 0.0f, Torvane::APM_PINGPONG, 2);
        for (int step = 0; step < 8; ++step)
            skeleton->update(0.15f);
    }
    // A fade between two of them mixes both poses.
    if (names.size() > 1)
        animations.crossFade(names.front(), 0.0f, 0.3f, Torvane::APM_LOOP, 1);
    skeleton->update(0.2f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    // Sound actions of a description play through a silent device, as with the host's --mute.
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add(kInput, std::string(reinterpret_cast<const char*>(data), size));
    Torvane::Random::seed(1);

    if (Torvane::Skeleton* skeleton = loadSkeleton(kInput)) {
        playEveryAnimation(skeleton);
        delete skeleton;
    }

    if (Torvane::Skeleton* rig = loadSkeleton(kRig)) {
        rig->loadAnimationsFromXml(kInput);
        playEveryAnimation(rig);
        delete rig;
    }

    {
        Torvane::SkeletonActor actor;
        actor.loadSkeletonWithAnimationDescriptions("fuzz", kRig, kInput);
        actor.init(Torvane::Vector2(50.0f, 50.0f), "", Torvane::Vector2(1.0f, 1.0f), true);
        const std::vector<std::string> names = actor.getAnimationNames();
        for (const std::string& name : names) {
            actor.playAnimation(name, 0.0f, Torvane::APM_ONCE, 1, true);
            // Long enough for each animation to end, so the actor picks what follows by its groups.
            for (int step = 0; step < 12; ++step)
                actor.update(0.2f);
        }
        for (const auto& scene : actor.getSceneBits())
            actor.init(Torvane::Vector2(), scene.first, Torvane::Vector2(1.0f, 1.0f), false);
        actor.update(0.1f);
    }

    Torvane::Skeleton::resetPendingRequests();
    Torvane::CurveManager::reset();
    Torvane::TextureManager::reset();
    return 0;
}
