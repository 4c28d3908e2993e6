// PNG and JPEG bytes through the texture's own load path: the file manager
// read, the decoder with its size cap, and the load-time pixel work of every
// colour layout, greyscale and premultiplication setting. The pixels are kept
// (no upload), so no GL context is needed.
#include "Graphics/Textures/Texture2D.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

class DataCheck : public Torvane::Callback {
public:
    void invoke(void* data) override
    {
        auto* result = static_cast<Torvane::Texture::GetDataCallbackParameters*>(data);
        if (!result || !result->data)
            return;
        // The kept copy covers the padded power-of-two size, every pixel readable.
        const std::vector<Torvane::Color>& pixels = *result->data;
        volatile int sink = 0;
        if (!pixels.empty())
            sink = sink + pixels.front().r + pixels.back().a;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL + 1;
    // The texture load still prints one warning straight to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the settings a texture settings file could give.
    Torvane::TextureSettings settings;
    if (size > 0) {
        const uint8_t pick = data[0];
        settings.colorspace = static_cast<Torvane::TextureInMemoryColorspace>(pick & 3);
        settings.greyscale = (pick & 4) != 0;
        settings.premultiplyAlpha = (pick & 8) != 0;
        settings.weightedGreyscale = (pick & 16) != 0;
        settings.greyscaleWeights[0] = 0.5f;
        settings.greyscaleWeights[1] = 0.25f;
        settings.greyscaleWeights[2] = 0.25f;
        settings.greyscaleScale = (pick & 32) ? 3.0f : 1.0f;
        settings.alphaScale = (pick & 64) ? 0.5f : 1.0f;
        ++data;
        --size;
    }
    Torvane::FileManager::reset();
    TestSupport::MemoryFiles files(10);
    files.add("/Textures/fuzz.png", std::string(reinterpret_cast<const char*>(data), size));
    {
        Torvane::SharedPtr<Torvane::Texture2D> texture = Torvane::createTexture2D("/Textures/fuzz.png", settings);
        texture->getData(Torvane::SharedPtr<Torvane::Callback>(new DataCheck()));
    }
    return 0;
}
