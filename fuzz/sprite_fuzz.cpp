// Loads arbitrary bytes as a sprite file and plays every flip-book it
// yields: frame lists, repeats, rates, playback modes and loop counts reach
// the timing code. Atlases and their images resolve in the content tree, so
// frames that name shipped images are built and their pages uploaded;
// without a current GL context those calls do nothing.
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/Vector2.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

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
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add("/Sprites/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    {
        Torvane::Sprite sprite("fuzz", Torvane::Vector2(), 0.0f, Torvane::Vector2(2.0f, 2.0f), 0);
        sprite.loadFromXML("/Sprites/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
        for (const auto& entry : sprite.getAnimations()) {
            sprite.playAnimation(entry.first);
            // Steps of two sizes, so both single-frame and wrapping steps occur.
            for (int step = 0; step < 12; ++step)
                sprite.update(step % 3 == 0 ? 0.7f : 0.05f);
            sprite.getCurrentSize();
            sprite.getCurrentFrameOffset();
        }
    }
    Torvane::TextureManager::reset();
    return 0;
}
