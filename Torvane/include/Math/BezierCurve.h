#pragma once

#include "Math/Curve.h"

namespace Torvane {

// Each segment is a cubic Bezier through its two keys and the handles next
// to them. The parameter is the linear time fraction of the segment: the
// handles' x coordinates do not bend time.
//
// Compressed collections give Bezier keys a layout of their own, so that the
// handles survive: per key the position and five numbers of the value record
// (value, left handle x and y, right handle x and y), as 8-bit or 16-bit
// steps. Without a quantisation flag the plain body is used.
class BezierCurve : public Curve {
public:
    BezierCurve() = default;
    BezierCurve(const char* buffer, unsigned int& offset);
    BezierCurve(const char* buffer, unsigned int& offset, unsigned int flags, const CompressionRecord& positions,
                const CompressionRecord& values);
    ~BezierCurve() override = default;

    bool loadFromXmlNode(_xmlNode* root) override;
    std::pair<float, float> getMinMaxNonTimeValue() const override;
    unsigned int getWriteSize(unsigned int flags) const override;
    unsigned int writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                               const CompressionRecord& values) const override;

    // Bytes per key of the quantised Bezier layout; 0 when the flags select
    // the plain body.
    static unsigned int compressedKeyBytes(unsigned int flags);
    static float BezierInterp(const CurveKey& k0, const CurveKey& k1, float u);

protected:
    float _evaluateCurve(float time, float offset) const override;
};

} // namespace Torvane
