#pragma once

#include "Animation/Tweens.h"
#include "Math/LinearCurve.h"

namespace Torvane {

// A linear curve whose segments are each shaped by an easing function. The
// easing works on the time since the segment's start, so the CycleOffset
// loop repeats without adding an offset on this kind.
class TweenedLinearCurve : public LinearCurve {
public:
    struct KeyToKeyDuration {
        float change = 0.0f;
        float duration = 0.0f;
    };

    TweenedLinearCurve() = default;
    // Tweened body of a version-1 collection (the flag only tells this
    // constructor from the version-2 one).
    TweenedLinearCurve(const char* buffer, unsigned int& offset, bool versionOne);
    // Plain tweened body of a version-2 collection.
    TweenedLinearCurve(const char* buffer, unsigned int& offset);
    // Compressed body of a version-2 collection followed by the tween types;
    // flags 0 reads the plain version-2 body.
    TweenedLinearCurve(const char* buffer, unsigned int& offset, unsigned int flags,
                       const CompressionRecord& positions, const CompressionRecord& values);
    ~TweenedLinearCurve() override = default;

    bool loadFromXmlNode(_xmlNode* root) override;
    unsigned int getWriteSize(unsigned int flags) const override;
    unsigned int writeToBuffer(char* buffer) const override;
    unsigned int writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                               const CompressionRecord& values) const override;

    void _computeDurations();

    Tweens::EasingFunction getEasingFunction(size_t index) const { return mEasing[index]; }
    const KeyToKeyDuration& getDuration(size_t index) const { return mDurations[index]; }

protected:
    float _evaluateCurve(float time, float offset) const override;

private:
    void _readVersionTwoTail(const char* buffer, unsigned int& offset);
    void _readTweenBytes(const char* buffer, unsigned int& offset);

    DynamicArray<KeyToKeyDuration> mDurations;
    DynamicArray<Tweens::EasingFunction> mEasing;
};

} // namespace Torvane
