// Loads arbitrary bytes as the sound list into a fresh sound manager on the
// silent output, then plays from every group it set up: groups, loop and
// always-in-memory flags, volumes, music tracks and language folders reach
// loading and playback. Sound files the list names resolve in the content
// tree, so listed shipped sounds are decoded.
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Sound/AudioDeviceTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add("/Audio/sounds.xml", std::string(reinterpret_cast<const char*>(data), size));
    Torvane::Random::seed(1);

    Torvane::SoundManager::teardown();
    Torvane::SoundManager* manager = Torvane::SoundManager::getInstancePtr();
    manager->init("/Audio/sounds.xml", 16000);

    std::vector<int32_t> groups;
    for (const auto& entry : manager->getSoundGroups())
        groups.push_back(static_cast<int32_t>(entry.first));
    for (int32_t group : groups) {
        manager->playSoundFromGroup(group, 1.0f, 1.0f);
        manager->playSoundSpecific(group, manager->soundCountForGroup(group) - 1, 0.5f);
    }
    std::vector<int32_t> music;
    for (const auto& entry : manager->getMusicGroups())
        music.push_back(static_cast<int32_t>(entry.first));
    for (int32_t group : music) {
        manager->playMusicFromGroup(group, true);
        manager->playNextTrackInGroup(group);
    }
    manager->update(0.1f);
    manager->optimize(true);
    Torvane::SoundManager::teardown();
    return 0;
}
