// Single-curve XML files (either root a curve file may have) through the
// curve manager, then every curve that loads is evaluated across and beyond
// its keys.
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL + 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Torvane::FileManager::reset();
    TestSupport::MemoryFiles files(10);
    files.add("/Curves/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    Torvane::CurveManager::reset();
    Torvane::SharedPtr<Torvane::Curve> curve;
    Torvane::CurveManager::getManager()->getCurve(&curve, "/Curves/fuzz.xml", Torvane::SharedPtr<Torvane::Callback>());
    if (curve) {
        for (float t : {-1e30f, -3.5f, -0.25f, 0.0f, 0.5f, 1.0f, 7.25f, 1e30f})
            curve->evaluate(t);
        if (curve->getNumKeys() > 0) {
            curve->getMinMaxNonTimeValue();
            curve->getMinMaxKeyPosition();
        }
    }
    Torvane::CurveManager::reset();
    return 0;
}
