/*
 * Tells whether an attribute name is known for a widget type, using constant tables. isKnown tries
 * the names of the entry itself and those common to all types, then the type's own row, and last
 * the numbered names of progress bars and icon lists. Matching is exact and case-sensitive.
 */
#include "Graphics/GUI/WidgetAttributeNames.h"

#include <cctype>
#include <map>
#include <set>

namespace Torvane {

namespace {

typedef std::set<std::string> NameSet;

// The two sets exclude each other's names apart from type: id is unknown on a prototype, and name
// is unknown on a widget.
const NameSet kWidgetEntry = {"type", "id", "parent", "priority", "prototype"};
const NameSet kPrototypeEntry = {"type", "name"};

// Accepted for every type, so the rows below need not repeat them. WidgetAttributeReader reads the
// size and position names among them; one added there must be added here to be known.
const NameSet kCommon = {
    "sizeMM", "size", "forceAspect", "keepAspect", "aspectBasis",
    "parentSizeOffsetX", "parentSizeOffsetY", "parentLineUpX", "parentLineUpY", "posByParentSize",
    "justifyWidgetByParent", "justifyWidget", "pos",
    "visible", "enabled", "orientation", "layer", "blocksTouches",
};

// A type without a row, such as WT_GROUP, has no names beyond the shared ones.
const std::map<WidgetType, NameSet> kKinds = {
    {WT_PUSH_BUTTON,
     {"texNormalName", "texHilightName", "font", "text", "textNT", "reactOnDown", "angleDegrees", "hilightColorRGB",
      "textColorRGB", "textHilightColorRGB", "disabledColorRGB", "disabledTextColorRGB", "edgePadding",
      "edgePaddingRelative", "edgePaddingH", "edgePaddingRelativeH", "edgePaddingV", "edgePaddingRelativeV",
      "textOffset", "textOffsetRelative", "textHilightOffset", "textHilightOffsetRelative"}},
    {WT_TIMED_BUTTON, {"texActiveName", "texInactiveName", "maxTime"}},
    {WT_SPINNER, {"texName"}},
    {WT_COLOR_PICKER,
     {"columnCount", "rowCount", "edgeAmount", "edgePadding", "texBGName", "texSwatchName", "texSwatchHilightName",
      "fireOnUp"}},
    {WT_ICON_LIST,
     {"iconSizeMM", "iconSize", "forceIconAspect", "iconsPerRow", "listHeightMM", "listHeight", "edgePadding",
      "iconPadding", "texBGName", "texScrollBarName", "texIconHilightName"}},
    {WT_CANVAS, {"tapDuration", "tapDistance"}},
    {WT_TOGGLE, {"font", "textOn", "textOff", "texOnName", "texOffName", "align", "textColorRGB", "textScale", "startOn"}},
    {WT_SLIDER,
     {"texBGName", "texHandleName", "texStepName", "texLineName", "minSlideVal", "maxSlideVal", "slideStep",
      "handleSizeMM", "handleSize", "forceHandleAspect", "stepSizeMM", "stepSize", "forceStepAspect", "handleAngle"}},
    {WT_LABEL,
     {"font", "text", "textNT", "texBGName", "valign", "halign", "textPadding", "paddingL", "paddingR", "paddingT",
      "paddingB", "paddingV", "paddingH", "angleDegrees", "bgBlendColorRGBA", "numTiles", "tileForceAspect",
      "tileOffset", "textColorRGB", "textScale"}},
    {WT_PROGRESS_BAR,
     {"fillPadding", "fillPaddingL", "fillPaddingR", "fillPaddingT", "fillPaddingB", "fillMode", "repeatStep"}},
    {WT_MOVING_TEXT_BOX,
     {"texBGName", "font", "textMoveDirection", "textPadding", "textPaddingL", "textPaddingR", "textPaddingT",
      "textPaddingB", "speed", "textColorRGB", "bgBlendColorRGB", "textScale"}},
};

// Numbered attributes: the prefix followed by a decimal index.
bool isNumbered(const std::string& name, const std::string& prefix)
{
    // At least one digit must follow the prefix: texName12 passes, while texName and texName1a do
    // not.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

} // namespace

bool WidgetAttributeNames::isKnown(WidgetType type, bool prototype, const std::string& name)
{
    if ((prototype ? kPrototypeEntry : kWidgetEntry).count(name) || kCommon.count(name))
        return true;
    const auto kind = kKinds.find(type);
    if (kind != kKinds.end() && kind->second.count(name))
        return true;
    // Gaps in the numbering are not checked: texName7 is known even without texName0, although
    // WidgetAttributeReader::getTextureNames stops at the first gap.
    return (type == WT_PROGRESS_BAR && isNumbered(name, "texName")) || (type == WT_ICON_LIST && isNumbered(name, "icon"));
}

} // namespace Torvane
