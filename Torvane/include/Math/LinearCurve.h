#pragma once

#include "Math/Curve.h"

namespace Torvane {

// Straight lines between keys; tangents are derived from the keys so that
// the Linear loop rules continue the first and last segments.
class LinearCurve : public Curve {
public:
    using Curve::Curve;
    LinearCurve() = default;
    ~LinearCurve() override = default;

    bool loadFromXmlNode(_xmlNode* root) override;
    void computeTangents() override;

protected:
    float _evaluateCurve(float time, float offset) const override;
};

} // namespace Torvane
