// Loads arbitrary bytes as a widget layout, and as its base layout when it
// names one, into a fresh widget manager: every entry kind, attribute reader,
// prototype and size or position rule a downloaded layout can reach.
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Torvane::FileManager;

// Serves the input under the layout's and the base layout's names; every
// other name (textures among them) is missing, so nothing reaches GL.
class InputFiles : public FileManager::FileHandler {
public:
    std::string text;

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
        if (name != "/Data/SN_Fuzz.xml" && name != "/Data/SN_FuzzBase.xml") {
            manager->_readFail(request, this, callback, userData);
            return;
        }
        manager->_readSuccess(request, this);
        char* buffer = new char[text.size()];
        std::memcpy(buffer, text.data(), text.size());
        FileManager::ReadFileCallbackParameters parameters{name, buffer, text.size(), name, getName(), &userData};
        callback->invoke(&parameters);
    }

    std::string getName() const override { return "FUZZ_INPUT"; }
};

InputFiles* sFiles = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    Torvane::ScreenCoord::sRealScreenConvert = Torvane::Vector2(6.4f, 6.4f);
    sFiles = new InputFiles();
    FileManager::getInstancePtr()->addFileHandler(1, sFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sFiles->text.assign(reinterpret_cast<const char*>(data), size);
    Torvane::WidgetManager manager(nullptr, Torvane::Vector2(320.0f, 480.0f));
    Torvane::WidgetHelper::loadWidgetsXML("/Data/SN_Fuzz.xml", &manager, Torvane::SharedPtr<Torvane::Callback>());
    manager.getBoundingArea();
    Torvane::TextureManager::reset();
    return 0;
}
