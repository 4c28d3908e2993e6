// Feeds arbitrary bytes to the cut-scene reader as a script, then plays what
// was read for a few steps, so cues, camera moves, transitions and element
// animations meet what the reader made of them. Files the script names
// (skeletons, sprites, textures, curves) resolve in the content tree; page
// uploads without a current GL context do nothing.
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Stories/ParallaxPuppetShow.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add("/PuppetShows/fuzz.ps", std::string(reinterpret_cast<const char*>(data), size));
    {
        Rururuvo::ParallaxPuppetShow show;
        show.init("/PuppetShows/fuzz.ps");
        show.start();
        const float steps[] = {0.0f, 0.001f, 0.25f, 1.0f, 3.0f, 0.5f, 20.0f, 0.1f};
        for (float dt : steps)
            show.update(dt);
        show.pause();
        show.update(1.0f);
        show.resume();
        show.update(1.0f);
    }
    Torvane::Skeleton::resetPendingRequests();
    Torvane::CurveManager::reset();
    Torvane::TextureManager::reset();
    return 0;
}
