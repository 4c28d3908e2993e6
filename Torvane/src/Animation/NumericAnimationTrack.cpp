/*
 * Drives one float or int variable, owned elsewhere, from a curve. setTarget picks the variable
 * and with it the value type, loadCurve requests the curve, and apply evaluates it, scales it by
 * weight and factor and writes or adds the result. A target must be set before apply runs, which
 * asserts it. When the curve arrives, its end time lengthens the owning animation.
 */
#include "Animation/NumericAnimationTrack.h"

#include "Animation/Animation.h"
#include "Math/CurveManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/NumericAnimationTrack";

// Truncated toward zero; values beyond the int range (curves are data) are
// held at its ends instead of overflowing the conversion.
int32_t truncateToInt(float value)
{
    // NaN compares false with both bounds below, and converting it to an int is undefined.
    if (std::isnan(value))
        return 0;
    const float low = static_cast<float>(std::numeric_limits<int32_t>::min());
    const float high = 2147483520.0f; // the largest float below 2^31
    if (value <= low)
        return std::numeric_limits<int32_t>::min();
    // 2^31 itself doesn't fit in an int32_t, so large values end at 2147483520. In between, 3.9
    // gives 3 and -3.9 gives -3.
    if (value >= high)
        return static_cast<int32_t>(high);
    return static_cast<int32_t>(value);
}

} // namespace

NumericAnimationTrack::NumericAnimationTrack() : mValueType(VT_FLOAT), mTarget(nullptr), mAnimation(nullptr) {}

// A copy writes to the same variable as its source and belongs to no animation yet.
NumericAnimationTrack::NumericAnimationTrack(const NumericAnimationTrack& other)
    : mCurve(other.mCurve)
    , mValueType(other.mValueType)
    , mTarget((other.mValueType == VT_FLOAT || other.mValueType == VT_INT) ? other.mTarget : nullptr)
    , mAnimation(nullptr)
{
}

NumericAnimationTrack::~NumericAnimationTrack() {}

// The type is stored along with the untyped pointer because apply casts it back accordingly.
void NumericAnimationTrack::setTarget(float* target)
{
    mValueType = VT_FLOAT;
    mTarget = target;
}

void NumericAnimationTrack::setTarget(int32_t* target)
{
    mValueType = VT_INT;
    mTarget = target;
}

void NumericAnimationTrack::loadCurve(const std::string& name)
{
    SharedPtr<Callback> callback(new MemberCallback<NumericAnimationTrack>(
        this, &NumericAnimationTrack::_curveFinishedLoading));
    CurveManager::getManager()->getCurve(&mCurve, name, callback);
}

void NumericAnimationTrack::_curveFinishedLoading(void* data)
{
    const CurveManager::CurveLoadedParameters& params = *static_cast<CurveManager::CurveLoadedParameters*>(data);
    if (!params.curve) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ERROR: numeric animation track got no curve [%s]; it stays at 0\n", params.path.c_str());
        return;
    }
    if (mAnimation)
        mAnimation->extendLength(params.curve->getLastTime());
}

float NumericAnimationTrack::getTrackLength() const
{
    return mCurve->getLastTime();
}

void NumericAnimationTrack::apply(AnimationBlendMode blendMode, float time, float weight, float factor,
                                  bool screenSpace)
{
    TORVANE_ASSERT(kWhere, blendMode == ABM_SET || blendMode == ABM_ADD);
    TORVANE_ASSERT(kWhere, mValueType == VT_FLOAT || mValueType == VT_INT);
    TORVANE_ASSERT(kWhere, mTarget != nullptr);
    const float value = weight * factor * mCurve->evaluate(time);
    const int32_t sign = screenSpace ? -1 : 1;
    if (mValueType == VT_FLOAT) {
        float& target = *static_cast<float*>(mTarget);
        const float signedValue = value * static_cast<float>(sign);
        target = blendMode == ABM_SET ? signedValue : target + signedValue;
    } else {
        int32_t& target = *static_cast<int32_t*>(mTarget);
        // In 64 bits: the sum of two held ends must not overflow either.
        const int64_t signedValue = static_cast<int64_t>(truncateToInt(value)) * sign;
        // Each contribution is truncated before it is added: 2 plus a weighted 2.5 gives 4. In
        // screen space the low end turns into 2147483648, which the clamp brings back to
        // 2147483647.
        const int64_t result = blendMode == ABM_SET ? signedValue : target + signedValue;
        target = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(result, std::numeric_limits<int32_t>::min()),
                                                        std::numeric_limits<int32_t>::max()));
    }
}

} // namespace Torvane
