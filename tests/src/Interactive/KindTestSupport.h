#pragma once

// Object files, sprite files and an atlas served from memory for the tests of
// the object kinds. The atlas page is absent, so no GL context is needed and
// every frame is 8 x 8.

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace KindTestSupport {

// One animation of a sprite file: `frames` frames shown at `fps`.
struct Anim {
    std::string name;
    int frames;
    float fps;
    const char* mode;
};

inline std::string spriteFile(const std::vector<Anim>& anims)
{
    std::string text = "<?xml version=\"1.0\"?>\n<Sprite>";
    for (const Anim& a : anims) {
        text += "<Animation name=\"" + a.name + "\" playbackMode=\"" + a.mode + "\" fps=\"" + std::to_string(a.fps) +
                "\" loopCount=\"-1\" textureBasePath=\"/Sprites/kind/\" atlas=\"/Sprites/kind_atlas.xml\">";
        for (int i = 0; i < a.frames; ++i)
            text += "<Frame name=\"f.png\"/>";
        text += "</Animation>";
    }
    return text + "</Sprite>";
}

inline std::string objectFile(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<InteractiveObject>" + body + "</InteractiveObject>";
}

// A square shape of side 2 x half around the origin.
inline std::string squareShape(float half)
{
    const std::string h = std::to_string(half);
    return "<Shape><Point pos=\"-" + h + " -" + h + "\"/><Point pos=\"" + h + " -" + h + "\"/><Point pos=\"" + h +
           " " + h + "\"/><Point pos=\"-" + h + " " + h + "\"/></Shape>";
}

inline std::string spriteEntry(const std::string& file, const std::string& pos, bool background = false)
{
    return "<Sprite filename=\"" + file + "\" pos=\"" + pos + "\" angle=\"0\" gridSize=\"1 1\" isBackground=\"" +
           (background ? "true" : "false") + "\"/>";
}

// Serves the shared atlas; tests add their sprite and object files.
class Files {
public:
    Files() : mSeverityBefore(Torvane::Logger::mMinimalSeverityToLog)
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::TextureManager::reset();
        memory.reset(new TestSupport::FreshMemoryFiles());
        memory->add("/Sprites/kind_atlas.xml",
                    "<ImageList imgSize=\"64 64\" file=\"/Sprites/kind_atlas.png\" textureBasePath=\"/Sprites/kind/\">"
                    "<Image name=\"f.png\" rect=\"0 0 8 8\" offset=\"0 0\"/></ImageList>");
    }
    ~Files()
    {
        Torvane::TextureManager::reset();
        memory.reset();
        Torvane::FileManager::reset();
        // A later test in the process reads the log.
        Torvane::Logger::mMinimalSeverityToLog = mSeverityBefore;
    }
    void add(const std::string& name, const std::string& text) { memory->add(name, text); }

    // Loads the object from a file of this body; the object completes at once.
    void load(Rururuvo::InteractiveObject& object, const std::string& body,
              const Torvane::PropertyList& level = Torvane::PropertyList())
    {
        const std::string path = "/Objects/kind_" + std::to_string(++mLoads) + ".hs";
        memory->add(path, objectFile(body));
        object.init(path, level, Torvane::SharedPtr<Torvane::Callback>());
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> memory;

private:
    int32_t mSeverityBefore;
    int mLoads = 0;
};

// Keeps a copy of every record a callback receives.
template <typename Record>
class Reports {
public:
    Torvane::SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<Reports>>(
            new Torvane::MemberCallback<Reports>(this, &Reports::_record)));
    }
    std::vector<Record> records;

private:
    void _record(void* data) { records.push_back(*static_cast<Record*>(data)); }
};

} // namespace KindTestSupport
