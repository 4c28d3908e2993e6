/*
 * Holds the key list that the curve kinds share, evaluates it over time and loads it from XML.
 * Inside the span of the keys, evaluate asks _evaluateCurve, which kinds such as BezierCurve
 * supply; outside it, _loop extends or repeats the span. Both depend on rising key positions, and
 * _loop also on mTimeRange; addCurveKey keeps these up to date. loadFromXml picks the kind from
 * the root element and lets the new object fill itself through the parsing helpers.
 */
#include "Math/Curve.h"

#include "IO/XML/XML.h"
#include "Math/BezierCurve.h"
#include "Math/HermiteCurve.h"
#include "Math/LinearCurve.h"
#include "Math/TweenedLinearCurve.h"
#include "Utilities/Logger.h"

#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Torvane {

Curve::Curve()
    : mPreLoop(CurveLoopType::Constant)
    , mPostLoop(CurveLoopType::Constant)
    , mTimeRange(0.0f)
    , mInverseTimeRange(0.0f)
{
}

Curve::~Curve() = default;

void Curve::computeTangents()
{
}

float Curve::evaluate(float time) const
{
    const size_t n = mKeys.size();
    // An empty curve is 0 everywhere, and a single key gives its value at any time, whatever the
    // loop types are.
    if (n == 0)
        return 0.0f;
    const CurveKey& first = mKeys[0];
    if (n == 1)
        return first.value;
    const CurveKey& last = mKeys[n - 1];
    if (time < first.position)
        return _loop(mPreLoop, time, first, last, true);
    // The last position still belongs to the span, so it gives the end of the curve and is not
    // wrapped to the start.
    if (time <= last.position)
        return _evaluateCurve(time, 0.0f);
    return _loop(mPostLoop, time, first, last, false);
}

float Curve::_loop(CurveLoopType loop, float time, const CurveKey& first, const CurveKey& last, bool before) const
{
    const float constant = before ? first.value : last.value;
    switch (loop) {
    case CurveLoopType::Linear:
        // Continues in a straight line from the end key, with its outer tangent as the slope.
        if (before)
            return first.value + first.tangentIn * (time - first.position);
        return last.value + last.tangentOut * (time - last.position);
    case CurveLoopType::Cycle:
    case CurveLoopType::CycleOffset:
    case CurveLoopType::Oscillate: {
        // A curve without a time span (or one read with a broken range) has
        // nothing to repeat.
        if (!(mTimeRange > 0.0f) || !std::isfinite(mInverseTimeRange))
            return constant;
        // Counts the spans between the first key and time. With keys from 0 to 10, time 23 gives c
        // 2.3, cycle 2 and local 3.
        float c = (time - first.position) * mInverseTimeRange;
        // trunc rounds towards zero, so negative counts are lowered first to keep local from going
        // negative. Time -3 gives -0.3, then -1.3, cycle -1 and local 7. Time -10 gives cycle -2
        // and local 10, the end of the span.
        if (c < 0.0f)
            c -= 1.0f;
        const float cycle = std::trunc(c);
        if (!std::isfinite(cycle))
            return constant;
        const float local = (time - first.position) - cycle * mTimeRange;
        if (loop == CurveLoopType::Cycle)
            return _evaluateCurve(first.position + local, 0.0f);
        // Each cycle adds the rise of the whole curve: with values from 0 to 5, cycle 2 adds 10
        // and cycle -1 takes away 5.
        if (loop == CurveLoopType::CycleOffset)
            return _evaluateCurve(first.position + local, cycle * (last.value - first.value));
        // Odd cycles run backwards. On a span from 0 to 10, time 13 has cycle 1 and local 3 and is
        // read at 7. fmod gives -1 for odd negative cycles, hence the test against 0 and not 1.
        const bool odd = std::fmod(cycle, 2.0f) != 0.0f;
        return _evaluateCurve(odd ? last.position - local : first.position + local, 0.0f);
    }
    case CurveLoopType::Constant:
    default:
        return constant;
    }
}

void Curve::addCurveKey(const CurveKey& key)
{
    const size_t n = mKeys.size();
    // Written as a negated comparison so that an equal position or a NaN is refused too. The
    // refused key is logged and dropped, and the curve stays as it was.
    if (n > 0 && !(key.position > mKeys[n - 1].position)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ERROR!  keys must be added in order! last is [%f] and new is [%f]\n",
                       static_cast<double>(mKeys[n - 1].position), static_cast<double>(key.position));
        return;
    }
    mKeys.add(key);
    mTimeRange = mKeys[mKeys.size() - 1].position - mKeys[0].position;
    // With one key the range is 0 and the inverse infinite; _loop tests for both before it uses
    // them.
    mInverseTimeRange = 1.0f / mTimeRange;
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG,
                   "Curve::addCurveKey - added Key p[%f] v[%f] tanIn[%f] tanOut[%f] continuity[%d]\n",
                   static_cast<double>(key.position), static_cast<double>(key.value),
                   static_cast<double>(key.tangentIn), static_cast<double>(key.tangentOut),
                   static_cast<int>(key.continuity));
}

float Curve::getLastTime() const
{
    const size_t n = mKeys.size();
    return n == 0 ? 0.0f : mKeys[n - 1].position;
}

// Finds the keys around time and returns how far it lies between them, from 0 to 1. With keys at
// 0, 10 and 20, time 15 gives keys 1 and 2 and 0.5, while time 10 gives keys 0 and 1 and 1.0. With
// fewer than two keys, or past the last one, time comes back unscaled.
float Curve::findSegment(float time, int& from, int& to) const
{
    from = 0;
    to = 0;
    const int n = static_cast<int>(mKeys.size());
    if (n < 2)
        return time;
    bool found = false;
    for (int i = 1; i < n; ++i) {
        to = i;
        if (mKeys[i].position >= time) {
            found = true;
            break;
        }
        from = i;
    }
    if (!found)
        return time;
    const double start = mKeys[from].position;
    const double span = static_cast<double>(mKeys[to].position) - start;
    // Two keys at almost the same position would make the division blow up, so such a segment
    // counts as being at its start.
    if (span > 1e-10)
        return static_cast<float>((static_cast<double>(time) - start) / span);
    return 0.0f;
}

std::pair<float, float> Curve::getMinMaxNonTimeValue() const
{
    // Reads key 0 before the loop, so this needs at least one key, as do the two range methods
    // below.
    std::pair<float, float> range(mKeys[0].value, mKeys[0].value);
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const CurveKey& key = mKeys[i];
        // Tangents are slopes, yet they widen the same range as the values.
        for (float v : {key.value, key.tangentIn, key.tangentOut}) {
            range.first = std::min(range.first, v);
            range.second = std::max(range.second, v);
        }
    }
    return range;
}

std::pair<float, float> Curve::getMinMaxKeyValue() const
{
    std::pair<float, float> range(mKeys[0].value, mKeys[0].value);
    for (size_t i = 1; i < mKeys.size(); ++i) {
        range.first = std::min(range.first, mKeys[i].value);
        range.second = std::max(range.second, mKeys[i].value);
    }
    return range;
}

std::pair<float, float> Curve::getMinMaxKeyPosition() const
{
    // Scans all the positions instead of taking the two ends, so the result doesn't depend on key
    // order.
    std::pair<float, float> range(mKeys[0].position, mKeys[0].position);
    for (size_t i = 1; i < mKeys.size(); ++i) {
        range.first = std::min(range.first, mKeys[i].position);
        range.second = std::max(range.second, mKeys[i].position);
    }
    return range;
}

// The match is exact, including case; an unknown or empty word means Constant.
CurveLoopType Curve::curveLoopTypeFromString(const std::string& word)
{
    if (word == "Cycle")
        return CurveLoopType::Cycle;
    if (word == "CycleOffset")
        return CurveLoopType::CycleOffset;
    if (word == "Oscillate")
        return CurveLoopType::Oscillate;
    if (word == "Linear")
        return CurveLoopType::Linear;
    return CurveLoopType::Constant;
}

// The caller owns the returned curve. The result is null for a null root, another element name, an
// unknown type or a failed load, and in the last case the half-filled curve is deleted here.
Curve* Curve::loadFromXml(_xmlNode* root)
{
    if (!root)
        return nullptr;
    Curve* curve = nullptr;
    if (XML::isElement(root, "XnaContent")) {
        curve = new HermiteCurve();
    } else if (XML::isElement(root, "Curve")) {
        std::string type;
        XML::readAttribute(root, "type", type);
        // Lowers ASCII letters only, independent of the locale, so "TweenedLinear" and
        // "tweenedlinear" select the same kind. A missing type stays empty and ends up as unknown.
        std::transform(type.begin(), type.end(), type.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        if (type == "linear")
            curve = new LinearCurve();
        else if (type == "tweenedlinear")
            curve = new TweenedLinearCurve();
        else if (type == "bezier")
            curve = new BezierCurve();
        else
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR!  unknown curve type [%s]\n", type.c_str());
    }
    if (curve && !curve->loadFromXmlNode(root)) {
        delete curve;
        curve = nullptr;
    }
    return curve;
}

// Reads one number and returns where it stopped, so calls can be chained over a list. If there is
// no number, out is 0 and the start of the text comes back, so a chained call meets the same text
// again.
const char* Curve::_parseFloat(const char* text, float& out)
{
    out = 0.0f;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    // from_chars accepts neither leading spaces nor a plus sign, so both are stepped over first.
    if (*p == '+')
        ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
        ++end;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(p, end, value);
    if (result.ec == std::errc::invalid_argument)
        return text;
    // Out-of-range numbers read as 0, like a missing one.
    if (result.ec == std::errc())
        out = value;
    return result.ptr;
}

// A missing attribute and one that holds no number both give 0.
float Curve::_floatAttribute(_xmlNode* node, const char* name)
{
    std::string text;
    float value = 0.0f;
    if (XML::readAttribute(node, name, text))
        _parseFloat(text.c_str(), value);
    return value;
}

std::string Curve::_contentText(_xmlNode* node)
{
    std::string out;
    // libxml2 allocates the text, so it is copied and then released with xmlFree.
    xmlChar* text = xmlNodeGetContent(node);
    if (text) {
        out = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    return out;
}

void Curve::_readLoopElement(_xmlNode* node, bool fromText, bool log)
{
    // Any element other than PreLoop sets the post loop, so the caller has to check the name
    // first.
    const bool pre = XML::isElement(node, "PreLoop");
    std::string word;
    if (fromText)
        word = _contentText(node);
    else
        XML::readAttribute(node, "value", word);
    const CurveLoopType loop = curveLoopTypeFromString(word);
    (pre ? mPreLoop : mPostLoop) = loop;
    if (log)
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "%s -> got content! [%s] = %s[%d]\n",
                       pre ? "PreLoop" : "PostLoop", word.c_str(), pre ? "preLoop" : "postLoop",
                       static_cast<int>(loop));
}

// Walks the direct children of root and leaves the details of a key to the curve kind through
// readKey. keysRead runs once after each Keys element, even an empty one, which gives a kind the
// chance to work on the finished list.
void Curve::_readAttributeLayout(_xmlNode* root, bool logLoops,
                                 const std::function<void(_xmlNode* keyNode, CurveKey& key)>& readKey,
                                 const std::function<void()>& keysRead)
{
    for (xmlNode* child = root->children; child; child = child->next) {
        if (XML::isElement(child, "PreLoop") || XML::isElement(child, "PostLoop")) {
            _readLoopElement(child, false, logLoops);
        } else if (XML::isElement(child, "Keys")) {
            for (xmlNode* keyNode = child->children; keyNode; keyNode = keyNode->next) {
                if (!XML::isElement(keyNode, "Key"))
                    continue;
                CurveKey key;
                key.position = _floatAttribute(keyNode, "position");
                key.value = _floatAttribute(keyNode, "value");
                // The key arrives with position and value filled in but is not added here; readKey
                // completes it and passes it to addCurveKey, as BezierCurve does.
                readKey(keyNode, key);
            }
            keysRead();
        }
    }
}

} // namespace Torvane
