#pragma once

#include "Math/Curve.h"

namespace Torvane {

// Cubic Hermite interpolation from stored tangents; read from "XnaContent"
// files. A Step key holds its value until the next key.
class HermiteCurve : public Curve {
public:
    using Curve::Curve;
    HermiteCurve() = default;
    ~HermiteCurve() override = default;

    bool loadFromXmlNode(_xmlNode* root) override;

    // Tangents are used as stored, not scaled by the segment's length.
    static float Hermite(const CurveKey& k0, const CurveKey& k1, float u);

protected:
    float _evaluateCurve(float time, float offset) const override;

private:
    void _readKeys(const std::string& text);
};

} // namespace Torvane
