/*
 * Shared helpers for the curve tests: one builds a curve from XML text, one fills a key in a
 * single expression, a builder puts together the bytes of binary curve data, and a fixture mutes
 * the log. A fixture derived from it that overrides SetUp or TearDown has to call the base
 * versions, since these save and restore the global log level.
 */
#pragma once

#include "Math/Curve.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace CurveTestSupport {

// Parses an XML text and builds its curve; null when it holds none.
inline std::unique_ptr<Torvane::Curve> curveFromXml(const std::string& text)
{
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::unique_ptr<Torvane::Curve> curve(Torvane::Curve::loadFromXml(doc ? xmlDocGetRootElement(doc) : nullptr));
    // Freed after the curve is built, because the root element belongs to the document.
    if (doc)
        xmlFreeDoc(doc);
    return curve;
}

inline Torvane::CurveKey key(float position, float value, float tangentIn = 0.0f, float tangentOut = 0.0f,
                             Torvane::CurveContinuity continuity = Torvane::CurveContinuity::Smooth)
{
    Torvane::CurveKey k;
    k.position = position;
    k.value = value;
    k.tangentIn = tangentIn;
    k.tangentOut = tangentOut;
    k.continuity = continuity;
    return k;
}

// Little-endian bytes of a hand-made collection file.
class Bytes {
public:
    Bytes& u8(uint8_t v) { return _put(&v, 1); }
    Bytes& u16(uint16_t v) { return _put(&v, 2); }
    Bytes& u32(uint32_t v) { return _put(&v, 4); }
    Bytes& f32(float v) { return _put(&v, 4); }
    // A name field of the given length holding the name and a NUL.
    Bytes& name(const std::string& text, uint32_t fieldBytes)
    {
        u32(fieldBytes);
        std::vector<char> field(fieldBytes, '\0');
        // Longer text is cut and then has no NUL; name("abc", 4) gives the length 4, the three
        // letters and one NUL.
        std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), fieldBytes));
        mData.insert(mData.end(), field.begin(), field.end());
        return *this;
    }
    Bytes& key(float position, float value, float tangentIn = 0.0f, float tangentOut = 0.0f, uint32_t cont = 0)
    {
        // Makes 24 bytes per key: four floats, the continuity and a zero word.
        return f32(position).f32(value).f32(tangentIn).f32(tangentOut).u32(cont).u32(0);
    }

    const std::vector<char>& data() const { return mData; }
    std::vector<char>& data() { return mData; }

private:
    // Appends the value's bytes in the host's own order, so the result is little-endian on a
    // little-endian host.
    Bytes& _put(const void* p, size_t n)
    {
        const char* c = static_cast<const char*>(p);
        mData.insert(mData.end(), c, c + n);
        return *this;
    }

    std::vector<char> mData;
};

// Keeps expected error lines out of the test output.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSaved = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override { Torvane::Logger::mMinimalSeverityToLog = mSaved; }

    int32_t mSaved = 0;
};

} // namespace CurveTestSupport
