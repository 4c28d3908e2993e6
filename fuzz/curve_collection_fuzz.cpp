// Binary curve collections come from the content tree and from downloads:
// any bytes must be refused or read without touching memory outside them.
#include "Math/CurveCollectionReader.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<char> bytes(data, data + size);
    std::vector<Torvane::CurveCollectionReader::NamedCurve> curves;
    if (!Torvane::CurveCollectionReader::read("fuzz", bytes.data(), bytes.size(), curves))
        return 0;
    for (const auto& named : curves) {
        const Torvane::Curve& curve = *named.curve;
        for (float t : {-1e30f, -3.5f, -0.25f, 0.0f, 0.5f, 1.0f, 7.25f, 1e30f})
            curve.evaluate(t);
        if (curve.getNumKeys() > 0) {
            curve.getMinMaxNonTimeValue();
            curve.getMinMaxKeyPosition();
        }
    }
    return 0;
}
