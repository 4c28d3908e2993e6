#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace AnimationTestSupport {

using Torvane::FileManager;

// Serves files from memory, at once or when the test delivers them.
class MemoryFiles : public FileManager::FileHandler {
public:
    std::map<std::string, std::string> files;
    bool deferred = false;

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
        if (!files.count(name)) {
            FileManager::getInstancePtr()->_readFail(request, this, callback, userData);
            return;
        }
        mOpen.push_back(Open{name, request, callback, userData});
        if (!deferred)
            deliver();
    }

    std::string getName() const override { return "MEMORY"; }

    size_t openRequests() const { return mOpen.size(); }
    const Torvane::PropertyList& openUserData(size_t i) const { return mOpen[i].userData; }

    void deliver()
    {
        std::vector<Open> open;
        open.swap(mOpen);
        for (Open& o : open) {
            const std::string& contents = files[o.name];
            char* buffer = new char[contents.size()];
            std::memcpy(buffer, contents.data(), contents.size());
            FileManager::getInstancePtr()->_readSuccess(o.request, this);
            FileManager::ReadFileCallbackParameters result{o.name, buffer, contents.size(), o.name, getName(),
                                                           &o.userData};
            o.callback->invoke(&result);
        }
    }

private:
    struct Open {
        std::string name;
        FileManager::RequestId request;
        Torvane::SharedPtr<Torvane::Callback> callback;
        Torvane::PropertyList userData;
    };
    std::vector<Open> mOpen;
};

// A linear curve file through the given (time, value) keys.
inline std::string linearCurve(const std::vector<std::pair<float, float>>& keys)
{
    std::ostringstream xml;
    xml << "<Curve type=\"linear\"><PreLoop value=\"Constant\"/><PostLoop value=\"Constant\"/><Keys>";
    for (const auto& key : keys)
        xml << "<Key position=\"" << key.first << "\" value=\"" << key.second << "\"/>";
    xml << "</Keys></Curve>";
    return xml.str();
}

// Memory files in front of every other handler, fresh file and curve
// managers, and expected error lines kept out of the output.
class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        FileManager::reset();
        Torvane::CurveManager::reset();
        FileManager::getInstancePtr()->addFileHandler(0, &files);
    }

    void TearDown() override
    {
        FileManager::getInstancePtr()->removeFileHandler(&files);
        Torvane::CurveManager::reset();
        FileManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    void addCurve(const std::string& name, const std::vector<std::pair<float, float>>& keys)
    {
        files.files[name] = linearCurve(keys);
    }

    MemoryFiles files;
    int32_t mSavedSeverity = 0;
};

// Every event a callback saw, in order.
struct EventLog {
    struct Entry {
        Torvane::Animation* animation;
        int32_t value;
        Torvane::AnimationEventType type;
        bool operator==(const Entry& o) const
        {
            return animation == o.animation && value == o.value && type == o.type;
        }
    };
    std::vector<Entry> entries;

    void record(void* data)
    {
        const auto* params = static_cast<Torvane::AnimationEventParameters*>(data);
        entries.push_back(Entry{params->animation, params->value, params->type});
    }

    Torvane::SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<EventLog>(this, &EventLog::record));
    }

    std::vector<Torvane::AnimationEventType> types() const
    {
        std::vector<Torvane::AnimationEventType> out;
        for (const Entry& e : entries)
            out.push_back(e.type);
        return out;
    }
};

inline std::ostream& operator<<(std::ostream& out, const EventLog::Entry& e)
{
    return out << "{" << e.animation << ", " << e.value << ", " << e.type << "}";
}

// A still flip-book of the given name; needs no GL.
inline Torvane::SharedPtr<Torvane::SpriteAnimation> stillFlipBook(const std::string& name)
{
    Torvane::SharedPtr<Torvane::Texture> texture(new Torvane::Texture("/Textures/still.png", Torvane::TT_TEXTURE_2D));
    return Torvane::SharedPtr<Torvane::SpriteAnimation>(new Torvane::SpriteAnimation(
        name, texture, Torvane::Vector2(), Torvane::Vector2(), Torvane::Vector2(8.0f, 8.0f)));
}

} // namespace AnimationTestSupport
