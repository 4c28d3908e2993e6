// Reads arbitrary bytes as a level file into a world without terrain: object
// entries of every kind word, names, locations, links and their series,
// rooms, regions and level keys, then the parents. Object files resolve in
// the content tree; without a GL context no texture uploads.
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        Rururuvo::World world(0.8f, 80);
        world.mLevelFilePath = "/Levels/fuzz.xml";
        world.mPendingLoads = 1;
        world._readLevelFile(&text[0], text.size());
        world._setupObjectParents();
    }
    Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
    Torvane::CharacterManager::reset();
    Torvane::TextureManager::reset();
    Torvane::ValueTweaker::reset();
    Torvane::SoundManager::teardown();
    return 0;
}
