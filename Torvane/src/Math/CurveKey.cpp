/*
 * Maps exactly "Step" to Step and any other word to Smooth.
 */
#include "Math/CurveKey.h"

namespace Torvane {

CurveContinuity CurveKey::curveContinuityFromString(const std::string& word)
{
    return word == "Step" ? CurveContinuity::Step : CurveContinuity::Smooth;
}

} // namespace Torvane
