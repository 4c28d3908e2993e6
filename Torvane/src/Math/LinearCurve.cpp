#include "Math/LinearCurve.h"

#include "Utilities/Logger.h"

namespace Torvane {

bool LinearCurve::loadFromXmlNode(_xmlNode* root)
{
    _readAttributeLayout(
        root, true,
        [this](_xmlNode*, CurveKey& key) {
            Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "Keys -> got content! position: [%f] value: [%f]\n",
                           static_cast<double>(key.position), static_cast<double>(key.value));
            addCurveKey(key);
        },
        [this] { computeTangents(); });
    return true;
}

// Both tangents of a key carry the slope of the segment next to it, so that a
// Linear loop extrapolates each end in the direction its segment runs.
void LinearCurve::computeTangents()
{
    const size_t n = mKeys.size();
    if (n < 2)
        return;
    for (size_t i = 0; i + 1 < n; ++i) {
        CurveKey& k0 = mKeys[i];
        CurveKey& k1 = mKeys[i + 1];
        k0.tangentOut = (k1.value - k0.value) / (k1.position - k0.position);
        k1.tangentIn = k0.tangentOut;
    }
    mKeys[0].tangentIn = mKeys[0].tangentOut;
    mKeys[n - 1].tangentOut = mKeys[n - 1].tangentIn;
}

float LinearCurve::_evaluateCurve(float time, float offset) const
{
    int from = 0;
    int to = 0;
    const float u = findSegment(time, from, to);
    const CurveKey& k0 = mKeys[from];
    return k0.value + offset + (mKeys[to].value - k0.value) * u;
}

} // namespace Torvane
