// The texture manager's readers of atlas descriptions (root "ImageList") and
// of texture settings (root "TextureSettings"), fed from an in-memory file.
// Nothing is uploaded: atlas pages load only on first use.
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class FuzzFileHandler : public Torvane::FileManager::FileHandler {
public:
    using FileManager = Torvane::FileManager;

    std::string contents;

    void fileExists(const std::string&, Torvane::SharedPtr<Torvane::Callback> callback,
                    const Torvane::PropertyList& userData, FileManager::RequestId request,
                    FileManager::PlatformPolicy) override
    {
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
    }

    void readFile(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, FileManager::RequestId request,
                  FileManager::PlatformPolicy) override
    {
        FileManager* manager = FileManager::getInstancePtr();
        if (name != "/Textures/fuzz.xml") {
            manager->_readFail(request, this, callback, userData);
            return;
        }
        manager->_readSuccess(request, this);
        char* buffer = new char[contents.size()];
        std::memcpy(buffer, contents.data(), contents.size());
        FileManager::ReadFileCallbackParameters parameters{name, buffer, contents.size(), name, getName(),
                                                           &userData};
        if (callback)
            callback->invoke(&parameters);
        else
            delete[] buffer;
    }

    std::string getName() const override { return "FUZZ"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFileHandler* handler = [] {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::FileManager::reset();
        auto* h = new FuzzFileHandler();
        Torvane::FileManager::getInstancePtr()->addFileHandler(10, h);
        return h;
    }();
    handler->contents.assign(reinterpret_cast<const char*>(data), size);

    Torvane::TextureManager::reset();
    Torvane::TextureManager* manager = Torvane::TextureManager::getManager();
    manager->loadTextureAtlas("/Textures/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
    manager->loadTextureSettings("/Textures/fuzz.xml");
    manager->loadTextureAtlas("/Textures/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
    Torvane::TextureManager::reset();
    return 0;
}
