/*
 * Evaluates, loads and stores curves whose keys carry a two-dimensional handle on each side.
 * Evaluation finds the segment around a time and interpolates between its two keys, using the
 * handles that face each other. Keys come from XML attributes or from a binary body, either plain
 * or quantised to 8 or 16 bits per number. Reader and writer must agree on the flags, the order of
 * the numbers and both compression records.
 */
#include "Math/BezierCurve.h"

#include "IO/XML/XML.h"
#include "Math/CurveBytes.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Torvane {

BezierCurve::BezierCurve(const char* buffer, unsigned int& offset)
    : Curve(buffer, offset)
{
}

BezierCurve::BezierCurve(const char* buffer, unsigned int& offset, unsigned int flags,
                         const CompressionRecord& positions, const CompressionRecord& values)
    : Curve()
{
    // The size per key also selects the format: 0 means the plain body, which the base class
    // reads.
    const unsigned int perKey = compressedKeyBytes(flags);
    if (perKey == 0) {
        _readPlainBody(buffer, offset);
        return;
    }
    const uint32_t n = CurveBytes::read<uint32_t>(buffer, offset);
    mKeys.resize(n);
    // A key is six numbers, so 6 bytes mean one byte each and 12 mean two. Each read moves offset
    // on, so the order of the calls is the file format.
    auto readNumber = [&](const CompressionRecord& record) {
        if (perKey == 6)
            return CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), record);
        return CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), record);
    };
    for (uint32_t i = 0; i < n; ++i) {
        CurveKey& key = mKeys[i];
        key.position = readNumber(positions);
        key.value = readNumber(values);
        // Read into locals first, because C++ does not set the order in which arguments are
        // evaluated; two reads inside the call could swap x and y.
        const float leftX = readNumber(values);
        const float leftY = readNumber(values);
        key.setLeftHandle(leftX, leftY);
        const float rightX = readNumber(values);
        const float rightY = readNumber(values);
        key.setRightHandle(rightX, rightY);
    }
}

unsigned int BezierCurve::compressedKeyBytes(unsigned int flags)
{
    // If both flags are set, the 8-bit form wins, for the reader and the writer alike.
    if (flags & FLAG_QUANTIZE_8)
        return 6;
    if (flags & FLAG_QUANTIZE_16)
        return 12;
    return 0;
}

// Uses the right handle of the earlier key and the left handle of the later one, and returns just
// the y of the resulting point, which is the curve's value.
float BezierCurve::BezierInterp(const CurveKey& k0, const CurveKey& k1, float u)
{
    const Vector2 p0(k0.position, k0.value);
    const Vector2 p1(k0.getRightHandleX(), k0.getRightHandleY());
    const Vector2 p2(k1.getLeftHandleX(), k1.getLeftHandleY());
    const Vector2 p3(k1.position, k1.value);
    return VectorTools::bezierInterp(p0, p1, p3, p2, u).y;
}

float BezierCurve::_evaluateCurve(float time, float offset) const
{
    int from = 0;
    int to = 0;
    // Needs at least one key, since from and to index mKeys; Curve::evaluate answers for shorter
    // curves before it gets here.
    const float u = findSegment(time, from, to);
    return BezierInterp(mKeys[from], mKeys[to], u) + offset;
}

bool BezierCurve::loadFromXmlNode(_xmlNode* root)
{
    _readAttributeLayout(
        root, true,
        [this](_xmlNode* keyNode, CurveKey& key) {
            float x = 0.0f;
            float y = 0.0f;
            std::string text;
            // The inner call reads x and returns where it stopped, and the outer one reads y from
            // there: "0.5 1.25" gives 0.5 and 1.25, while "0.5" alone leaves y at 0.
            if (XML::readAttribute(keyNode, "handle_left", text))
                _parseFloat(_parseFloat(text.c_str(), x), y);
            key.setLeftHandle(x, y);
            // Reset, so that a key without a right handle doesn't inherit the numbers of its left
            // one.
            x = 0.0f;
            y = 0.0f;
            if (XML::readAttribute(keyNode, "handle_right", text))
                _parseFloat(_parseFloat(text.c_str(), x), y);
            key.setRightHandle(x, y);
            Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "Keys -> got content! position: [%f] value: [%f]\n",
                           static_cast<double>(key.position), static_cast<double>(key.value));
            addCurveKey(key);
        },
        [] {});
    return true;
}

std::pair<float, float> BezierCurve::getMinMaxNonTimeValue() const
{
    // The first key seeds the range, so the curve must not be empty.
    std::pair<float, float> range(mKeys[0].value, mKeys[0].value);
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const CurveKey& key = mKeys[i];
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "key: [%i] pos: [%f] val: [%f] tanIn: [%f] tanOut: [%f]\n",
                       static_cast<int>(i), static_cast<double>(key.position), static_cast<double>(key.value),
                       static_cast<double>(key.getLeftHandleX()), static_cast<double>(key.getLeftHandleY()));
        for (float v : {key.value, key.getLeftHandleX(), key.getLeftHandleY(), key.getRightHandleX(),
                        key.getRightHandleY()}) {
            range.first = std::min(range.first, v);
            range.second = std::max(range.second, v);
        }
    }
    return range;
}

unsigned int BezierCurve::getWriteSize(unsigned int flags) const
{
    const unsigned int perKey = compressedKeyBytes(flags);
    if (perKey == 0)
        return static_cast<unsigned int>(plainBodySize(mKeys.size()));
    // Four bytes for the key count, then the keys: three keys take 22 bytes at 8 bits per number
    // and 40 at 16.
    return static_cast<unsigned int>(4 + perKey * mKeys.size());
}

// The buffer must hold at least getWriteSize(flags) bytes for the same flags. Returns the number
// of bytes written.
unsigned int BezierCurve::writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                        const CompressionRecord& values) const
{
    const unsigned int perKey = compressedKeyBytes(flags);
    if (perKey == 0)
        return _writePlainBody(buffer);
    unsigned int offset = 0;
    CurveBytes::write<uint32_t>(buffer, offset, static_cast<uint32_t>(mKeys.size()));
    auto writeNumber = [&](float x, const CompressionRecord& record) {
        if (perKey == 6)
            CurveBytes::write<uint8_t>(buffer, offset, static_cast<uint8_t>(CurveBytes::quantize(x, record, 255)));
        else
            CurveBytes::write<uint16_t>(buffer, offset,
                                        static_cast<uint16_t>(CurveBytes::quantize(x, record, 65535)));
    };
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const CurveKey& key = mKeys[i];
        writeNumber(key.position, positions);
        // Same order as in the reading constructor: value, left x, left y, right x, right y.
        // Change both together.
        for (float v : {key.value, key.getLeftHandleX(), key.getLeftHandleY(), key.getRightHandleX(),
                        key.getRightHandleY()})
            writeNumber(v, values);
    }
    return offset;
}

} // namespace Torvane
