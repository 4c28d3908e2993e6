// The texture manager's readers of atlas descriptions (root "ImageList") and
// of texture settings (root "TextureSettings"), fed from an in-memory file.
// Nothing is uploaded: atlas pages load only on first use.
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add("/Textures/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));

    Torvane::TextureManager::reset();
    Torvane::TextureManager* manager = Torvane::TextureManager::getManager();
    manager->loadTextureAtlas("/Textures/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
    manager->loadTextureSettings("/Textures/fuzz.xml");
    manager->loadTextureAtlas("/Textures/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
    Torvane::TextureManager::reset();
    return 0;
}
