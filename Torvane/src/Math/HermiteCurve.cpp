/*
 * Evaluates keyframe curves by cubic Hermite blending and fills them from XML. Loading takes the
 * first Asset child, checks its type, and hands the loop elements and the key text to their
 * readers, which pass each finished key to addCurveKey. Evaluation lets findSegment pick the two
 * keys and the fraction between them, then blends values and tangents.
 */
#include "Math/HermiteCurve.h"

#include "IO/XML/XML.h"
#include "Utilities/Logger.h"

#include <libxml/tree.h>

#include <sstream>
#include <vector>

namespace Torvane {

// At u = 0 only k0.value is left and at u = 1 only k1.value. At u = 0.5 both values weigh 0.5, and
// the tangents weigh 0.125 and -0.125.
float HermiteCurve::Hermite(const CurveKey& k0, const CurveKey& k1, float u)
{
    // Only the first key's continuity decides: its value holds until u reaches 1.
    if (k0.continuity == CurveContinuity::Step)
        return u >= 1.0f ? k1.value : k0.value;
    const float u2 = u * u;
    const float u3 = u2 * u;
    return k0.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + k1.value * (3.0f * u2 - 2.0f * u3) +
           k0.tangentOut * (u3 - 2.0f * u2 + u) + k1.tangentIn * (u3 - u2);
}

float HermiteCurve::_evaluateCurve(float time, float offset) const
{
    int from = 0;
    int to = 0;
    const float u = findSegment(time, from, to);
    return Hermite(mKeys[from], mKeys[to], u) + offset;
}

bool HermiteCurve::loadFromXmlNode(_xmlNode* root)
{
    xmlNode* asset = nullptr;
    for (xmlNode* child = root->children; child && !asset; child = child->next) {
        if (XML::isElement(child, "Asset"))
            asset = child;
    }
    // A root without an Asset counts as success and adds no keys, while an Asset with a missing or
    // different type fails.
    if (!asset)
        return true;

    std::string type;
    if (!XML::readAttribute(asset, "Type", type)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ERROR!  XML parsing error, node does not have 'Type' attribute!\n");
        return false;
    }
    if (type != "Framework:Curve") {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR!  XML is not Curve asset type!  It is %s.\n",
                       type.c_str());
        return false;
    }

    for (xmlNode* child = asset->children; child; child = child->next) {
        if (XML::isElement(child, "PreLoop") || XML::isElement(child, "PostLoop")) {
            _readLoopElement(child, true, true);
        } else if (XML::isElement(child, "Keys")) {
            const std::string text = _contentText(child);
            Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "Keys -> got content! [%s]\n", text.c_str());
            _readKeys(text);
        }
    }
    return true;
}

void HermiteCurve::_readKeys(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> group;
    std::string token;
    // Five tokens per key; a trailing incomplete group is ignored.
    while (stream >> token) {
        // The order is position, value, incoming tangent, outgoing tangent, continuity, so seven
        // tokens give one key and drop two.
        group.push_back(token);
        if (group.size() < 5)
            continue;
        CurveKey key;
        _parseFloat(group[0].c_str(), key.position);
        _parseFloat(group[1].c_str(), key.value);
        _parseFloat(group[2].c_str(), key.tangentIn);
        _parseFloat(group[3].c_str(), key.tangentOut);
        key.continuity = CurveKey::curveContinuityFromString(group[4]);
        addCurveKey(key);
        group.clear();
    }
}

} // namespace Torvane
