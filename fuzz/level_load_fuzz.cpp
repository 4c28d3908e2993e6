// Loads a whole level from arbitrary bytes and plays a few frames of it: the
// bytes are the level file, and what follows a line "<!--object-->" is an
// object file the level can place as "/Objects/fuzz.hs". The terrain is a
// small fixed picture; every other object file and kind is the shipped one.
// Parent cycles, endless angle loops, object caps and failed loads live
// between the reader, the objects and the frame, where the level_file target
// does not reach. The terrain lives in GL buffers: the target runs on Mesa's
// surfaceless context.
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"
#include "support/MemoryFiles.h"
#include "support/SurfacelessGL.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kObjectSeparator = "<!--object-->";
const char* const kPicture = "/Levels/fuzz.png";
const char* const kLevelFile = "/Levels/fuzz.xml";

TestSupport::MemoryFiles* sFiles = nullptr;
std::vector<uint8_t> sTerrain;

// 40 x 30 cells: open sky over dirt, a rock shelf, a little water and a room.
std::vector<uint8_t> terrainPicture()
{
    const int width = 40;
    const int height = 30;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = y < 8 ? 0 : 1;
            if (y == 16 && x > 10 && x < 30)
                index = 2;
            if (y > 8 && y < 12 && x > 4 && x < 9)
                index = 9;
            if (y == 27 && (x == 20 || x == 21))
                index = 7;
            const Torvane::Color colour = RururuvoConstants::LevelEditorPalette[index];
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        }
    }
    return TestSupport::encodePNG(width, height, rgba);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string error;
    if (!TestSupport::makeSurfacelessGLContextCurrent(error)) {
        std::fprintf(stderr, "level_load_fuzz: %s\n", error.c_str());
        std::exit(1);
    }
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::GraphicsGL::resetState();
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    sFiles = new TestSupport::MemoryFiles(10);
    sTerrain = terrainPicture();
    Rururuvo::registerObjectKinds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(kObjectSeparator);
    sFiles->add(kPicture, sTerrain);
    sFiles->add(kLevelFile, input.substr(0, split));
    if (split == std::string::npos)
        sFiles->remove("/Objects/fuzz.hs");
    else
        sFiles->add("/Objects/fuzz.hs", input.substr(split + std::char_traits<char>::length(kObjectSeparator)));
    // Cached by name: each input's level starts from its own picture.
    Torvane::TextureManager::getManager()->clearTexture(kPicture);
    Torvane::Random::seed(1);
    {
        Rururuvo::World world(0.8f, 40);
        world.loadLevel(kPicture, kLevelFile, Torvane::SharedPtr<Torvane::Callback>());
        const float dt = 1.0f / 60.0f;
        // Two frames reach every object's first update and the goal check;
        // more only slow the search down.
        for (int frame = 0; frame < 2 && !world.mLoadFailed; ++frame) {
            world.preUpdate(dt);
            world.update(dt);
            world.postUpdate(dt);
        }
    }
    Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
    Torvane::CharacterManager::reset();
    Torvane::ValueTweaker::reset();
    Torvane::SoundManager::teardown();
    return 0;
}
