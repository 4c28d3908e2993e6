// Loads arbitrary bytes as an emitter file and runs the emitter for a few
// steps: pool size, zones, rings, ranges, rates and gravity read from the
// file reach emission and motion. Particle textures resolve in the content
// tree (a missing one falls back to NO_TEX.png of its folder) and are
// uploaded; without a current GL context those calls do nothing.
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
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
    files.add("/Particles/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    Torvane::Random::seed(1);
    {
        Torvane::ParticleEmitter emitter(0);
        emitter.loadFromXML("/Particles/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
        for (int step = 0; step < 10; ++step)
            emitter.update(0.1f);
    }
    Torvane::TextureManager::reset();
    return 0;
}
