#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <cstdint>
#include <string>

namespace Torvane {

// Drives one float or int variable, owned elsewhere, by a curve.
class NumericAnimationTrack {
public:
    enum ValueType : uint32_t {
        VT_FLOAT = 0,
        VT_INT = 1,
    };

    NumericAnimationTrack();
    // Shares the curve and the target; belongs to no animation.
    NumericAnimationTrack(const NumericAnimationTrack& other);
    NumericAnimationTrack& operator=(const NumericAnimationTrack&) = delete;
    ~NumericAnimationTrack();

    // The target must outlive the track.
    void setTarget(float* target);
    void setTarget(int32_t* target);

    // Asks the curve manager for the curve; the curve manager's default curve
    // (value 0) stands in until it arrives.
    void loadCurve(const std::string& name);
    float getTrackLength() const;
    void setAnimation(Animation* animation) { mAnimation = animation; }

    // value = weight x factor x curve(time), negated in screen space; int
    // targets take it truncated toward zero.
    void apply(AnimationBlendMode blendMode, float time, float weight, float factor, bool screenSpace);

    const SharedPtr<Curve>& getCurve() const { return mCurve; }

private:
    void _curveFinishedLoading(void* data);

    SharedPtr<Curve> mCurve;
    ValueType mValueType;
    void* mTarget;
    Animation* mAnimation;
};

} // namespace Torvane
