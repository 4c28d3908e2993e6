/*
 * Extends the linear curve with an easing function and a change/duration pair for each key. mKeys,
 * mDurations and mEasing run in parallel: evaluation indexes all three with the segment's first
 * key, so every way of loading has to fill them in step. The constructors read different binary
 * layouts after the base class has consumed the keys, and the two writers produce the plain and
 * the compressed one. XML and compressed data carry no durations, so these are derived from the
 * keys.
 */
#include "Math/TweenedLinearCurve.h"

#include "IO/XML/XML.h"
#include "Math/CurveBytes.h"

namespace Torvane {

// In this layout the pairs follow the keys without a count of their own, and the tween types come
// after all pairs as 32-bit words instead of bytes.
TweenedLinearCurve::TweenedLinearCurve(const char* buffer, unsigned int& offset, bool)
    : LinearCurve(buffer, offset)
{
    const size_t n = mKeys.size();
    mDurations.resize(n);
    for (size_t i = 0; i < n; ++i) {
        mDurations[i].change = CurveBytes::read<float>(buffer, offset);
        mDurations[i].duration = CurveBytes::read<float>(buffer, offset);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t type = CurveBytes::read<uint32_t>(buffer, offset);
        // Words above the last type must not wrap into a valid one.
        const int index = type > 16 ? 0 : static_cast<int>(type);
        mEasing.add(Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(index)));
    }
}

TweenedLinearCurve::TweenedLinearCurve(const char* buffer, unsigned int& offset)
    : LinearCurve(buffer, offset)
{
    _readVersionTwoTail(buffer, offset);
}

TweenedLinearCurve::TweenedLinearCurve(const char* buffer, unsigned int& offset, unsigned int flags,
                                       const CompressionRecord& positions, const CompressionRecord& values)
    : LinearCurve(buffer, offset, flags, positions, values)
{
    // Zero flags mean an uncompressed body with the same tail as the two-argument constructor
    // reads. Otherwise only the tween bytes follow the keys, and the durations are computed.
    if (flags == 0) {
        _readVersionTwoTail(buffer, offset);
        return;
    }
    _readTweenBytes(buffer, offset);
    _computeDurations();
}

void TweenedLinearCurve::_readVersionTwoTail(const char* buffer, unsigned int& offset)
{
    // The stored duration count always equals the key count; the keys rule.
    offset += 4;
    const size_t n = mKeys.size();
    mDurations.resize(n);
    for (size_t i = 0; i < n; ++i) {
        mDurations[i].change = CurveBytes::read<float>(buffer, offset);
        mDurations[i].duration = CurveBytes::read<float>(buffer, offset);
    }
    _readTweenBytes(buffer, offset);
}

void TweenedLinearCurve::_readTweenBytes(const char* buffer, unsigned int& offset)
{
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const uint8_t type = CurveBytes::read<uint8_t>(buffer, offset);
        mEasing.add(Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(type)));
    }
}

bool TweenedLinearCurve::loadFromXmlNode(_xmlNode* root)
{
    _readAttributeLayout(
        root, false,
        [this](_xmlNode* keyNode, CurveKey& key) {
            // addCurveKey can leave the list as it was. Adding an easing in that case would shift
            // all later easings against their keys.
            const size_t before = mKeys.size();
            addCurveKey(key);
            if (mKeys.size() == before)
                return;
            std::string tween;
            Tweens::EasingFunction easing = Tweens::linearTween;
            if (XML::readAttribute(keyNode, "tween", tween)) {
                // Only the sign of the truncated direction matters.
                const float direction = _floatAttribute(keyNode, "tweenValue");
                // A direction of 1.7 gives 1, -1.5 gives -1, and 0.9 gives 0.
                easing = Tweens::getEasingFunctionForString(tween, direction >= 1.0f    ? 1
                                                                   : direction <= -1.0f ? -1
                                                                                        : 0);
            }
            mEasing.add(easing);
        },
        [this] {
            // Both steps look at each key's successor, so they need the complete key list.
            _computeDurations();
            computeTangents();
        });
    return true;
}

// Entry i describes the way from key i to key i + 1: keys at positions 0 and 2 with values 10 and
// 16 give a change of 6 and a duration of 2.
void TweenedLinearCurve::_computeDurations()
{
    const size_t n = mKeys.size();
    mDurations.resize(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        mDurations[i].change = mKeys[i + 1].value - mKeys[i].value;
        mDurations[i].duration = mKeys[i + 1].position - mKeys[i].position;
    }
    // The last key has no successor. Its change of 0 adds no movement, and a duration of 1 keeps
    // an easing that divides by it from dividing by zero.
    if (n > 0) {
        mDurations[n - 1].change = 0.0f;
        mDurations[n - 1].duration = 1.0f;
    }
}

float TweenedLinearCurve::_evaluateCurve(float time, float) const
{
    int from = 0;
    int to = 0;
    // The returned fraction is not needed, because easings take elapsed time, start value, change
    // and duration.
    findSegment(time, from, to);
    const CurveKey& k0 = mKeys[from];
    const KeyToKeyDuration& d = mDurations[from];
    return mEasing[from](time - k0.position, k0.value, d.change, d.duration);
}

unsigned int TweenedLinearCurve::getWriteSize(unsigned int flags) const
{
    // Has to agree with writeToBuffer: three keys add 3 tween bytes, and with zero flags also 4
    // bytes of count and 24 of pairs, 31 in all.
    unsigned int size = Curve::getWriteSize(flags) + static_cast<unsigned int>(mEasing.size());
    if (flags == 0)
        size += static_cast<unsigned int>(4 + 8 * mDurations.size());
    return size;
}

unsigned int TweenedLinearCurve::writeToBuffer(char* buffer) const
{
    // The order of count, pairs and tween bytes must stay the one _readVersionTwoTail expects.
    unsigned int offset = _writePlainBody(buffer);
    CurveBytes::write<uint32_t>(buffer, offset, static_cast<uint32_t>(mDurations.size()));
    for (size_t i = 0; i < mDurations.size(); ++i) {
        CurveBytes::write<float>(buffer, offset, mDurations[i].change);
        CurveBytes::write<float>(buffer, offset, mDurations[i].duration);
    }
    for (size_t i = 0; i < mEasing.size(); ++i)
        CurveBytes::write<uint8_t>(buffer, offset,
                                   static_cast<uint8_t>(Tweens::getTweenTypeForEasingFunction(mEasing[i])));
    return offset;
}

unsigned int TweenedLinearCurve::writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                               const CompressionRecord& values) const
{
    if (flags == 0)
        return writeToBuffer(buffer);
    // Durations are left out here because the reading constructor computes them again from the
    // keys.
    unsigned int offset = _writeCompressedKeys(buffer, flags, positions, values);
    for (size_t i = 0; i < mEasing.size(); ++i)
        CurveBytes::write<uint8_t>(buffer, offset,
                                   static_cast<uint8_t>(Tweens::getTweenTypeForEasingFunction(mEasing[i])));
    return offset;
}

} // namespace Torvane
