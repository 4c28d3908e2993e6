// Loads arbitrary bytes as a widget layout, and as its base layout when it
// names one, into a fresh widget manager: every entry kind, attribute reader,
// prototype and size or position rule a downloaded layout can reach.
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
    Torvane::ScreenCoord::sRealScreenConvert = Torvane::Vector2(6.4f, 6.4f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input under the layout's and the base layout's names; every other
    // name (textures among them) is missing, so nothing reaches GL. A handler
    // per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    files.add("/Data/SN_Fuzz.xml", text);
    files.add("/Data/SN_FuzzBase.xml", text);
    Torvane::WidgetManager manager(nullptr, Torvane::Vector2(320.0f, 480.0f));
    Torvane::WidgetHelper::loadWidgetsXML("/Data/SN_Fuzz.xml", &manager, Torvane::SharedPtr<Torvane::Callback>());
    manager.getBoundingArea();
    Torvane::TextureManager::reset();
    return 0;
}
