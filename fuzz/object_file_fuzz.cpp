// Loads arbitrary bytes as an object file, with its level properties, and
// asks the loaded polygons every shape question: odd vertex counts, empty
// and degenerate polygons and huge coordinates reach the queries. Sprite
// files resolve in the content tree; without a GL context no page uploads.
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Vector2.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs once per process, before any input. The file manager is reset first because the base path
// goes on the default handler of the instance fetched after it, and that registration then serves
// every input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    return 0;
}

// Each input runs in two layers: the file handler lives for the whole call, while the objects live
// in an inner block, so they are destroyed before the shared state is reset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestSupport::MemoryFiles files(10);
    // The explicit size keeps zero bytes inside the input, and a size of 0 gives an empty file.
    files.add("/Objects/fuzz.hs", std::string(reinterpret_cast<const char*>(data), size));
    {
        Rururuvo::InteractiveObject object(Torvane::Vector2(1.0f, 2.0f), 0.3f, Torvane::Vector2(0.8f, 0.8f), true,
                                           false);
        Torvane::PropertyList level;
        // Only the first object gets a level property; the second loads the same bytes with an
        // empty list.
        level.setValueForKey("Draggable", Torvane::Property("1"));
        object.init("/Objects/fuzz.hs", level, Torvane::SharedPtr<Torvane::Callback>());
        Rururuvo::InteractiveObject other(Torvane::Vector2(1.5f, 2.0f), 0.0f, Torvane::Vector2(1.0f, 1.0f), true,
                                          false);
        other.init("/Objects/fuzz.hs", Torvane::PropertyList(), Torvane::SharedPtr<Torvane::Callback>());

        // The second probe equals the first object's position, (1, 2).
        const Torvane::Vector2 probes[] = {Torvane::Vector2(0.0f, 0.0f), Torvane::Vector2(1.0f, 2.0f),
                                           Torvane::Vector2(-3.0f, 7.5f)};
        for (const Torvane::Vector2& p : probes) {
            int shape = -1;
            object.contains(p, shape);
            Torvane::Vector2 point, normal;
            object.getClosestPoint(p, point, normal);
            float distance = 0.0f;
            object.rayIntersect(p, p + Torvane::Vector2(10.0f, 3.0f), distance, point);
        }
        object.intersects(&other);
        object.handleTouchDown(Torvane::Vector2(1.0f, 2.0f));
        object.handleTouchMoved(Torvane::Vector2(1.0f, 2.0f), Torvane::Vector2());
        // The second vector is the offset from the touch-down point: 9 - 1 = 8 in x and 2 - 2 = 0
        // in y.
        object.handleTouchMoved(Torvane::Vector2(9.0f, 2.0f), Torvane::Vector2(8.0f, 0.0f));
        object.update(1.0f / 60.0f);
        Rururuvo::InteractiveObject::getDefaultProperties("/Objects/fuzz.hs", Torvane::SharedPtr<Torvane::Callback>());
    }
    // These are static calls, so what one input leaves behind would otherwise carry over to the
    // next.
    Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
    Torvane::TextureManager::reset();
    return 0;
}
