/*
 * Gives the animation tests curves held in memory, a fixture that isolates the global managers,
 * and a recorder for animation events. addCurve turns key pairs into curve XML and puts it in the
 * fixture's memory files, where the curve manager finds it once a track asks for that path. The
 * log severity and both managers are global state, so SetUp and TearDown have to run as a pair,
 * also from fixtures that override them.
 */
#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace AnimationTestSupport {

using Torvane::FileManager;

// A linear curve file through the given (time, value) keys.
inline std::string linearCurve(const std::vector<std::pair<float, float>>& keys)
{
    std::ostringstream xml;
    xml << "<Curve type=\"linear\"><PreLoop value=\"Constant\"/><PostLoop value=\"Constant\"/><Keys>";
    // Default stream formatting keeps six significant digits, so 1e12f is written as 1e+12 and a
    // key with more digits is rounded. No keys give an empty key list.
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
        // Registered after the reset, so that it lands in the manager the test will use.
        FileManager::getInstancePtr()->addFileHandler(0, &files);
    }

    void TearDown() override
    {
        // Must precede the reset below, while the manager that holds the handler's address is
        // still the current one.
        FileManager::getInstancePtr()->removeFileHandler(&files);
        Torvane::CurveManager::reset();
        FileManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    void addCurve(const std::string& name, const std::vector<std::pair<float, float>>& keys)
    {
        files.add(name, linearCurve(keys));
    }

    TestSupport::MemoryFiles files;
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

    // The fields are copied out, so an entry does not depend on the parameter block after the
    // callback returns. The cast is unchecked: data has to point to AnimationEventParameters.
    void record(void* data)
    {
        const auto* params = static_cast<Torvane::AnimationEventParameters*>(data);
        entries.push_back(Entry{params->animation, params->value, params->type});
    }

    // The callback holds this log's address, so the log must stay in place for as long as a
    // listener can be called.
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
