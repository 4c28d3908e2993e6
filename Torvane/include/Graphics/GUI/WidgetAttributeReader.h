#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <libxml/tree.h>

#include <climits>
#include <string>
#include <vector>

namespace Torvane {

class Widget;

// Reads the attributes of one element of a widget layout file in the forms
// layout files use, and turns its size and position attributes into screen
// points. Layouts may come from downloads, so every number is checked: text
// that does not parse reads as 0, and a number beyond what a layout can mean
// (not finite, or beyond the reader's limit) is logged with the file name and
// reads as 0 as well, so that no layout can drive a widget into overflow or
// huge allocations.
class WidgetAttributeReader {
public:
    // The largest magnitude a float attribute may have: far beyond any
    // screen, small enough that points times a screen size stay in int range.
    static constexpr float kFloatLimit = 100000.0f;

    WidgetAttributeReader(xmlNode* element, const std::string& fileName, const std::string& texturePath);

    bool has(const char* name) const;
    // Empty when absent.
    std::string parseString(const char* name) const;
    // "%d"; -1 when absent, 0 when unparseable or beyond +-limit.
    int parseInt(const char* name, int limit = INT_MAX) const;
    // "true", "yes" and their capitalised forms; false when absent.
    bool parseBool(const char* name) const;
    // "%f"; 0 when absent.
    float parseFloat(const char* name) const;
    // "%d %d %d", alpha 255; grey (128, 128, 128) when absent.
    Color parseColor(const char* name) const;
    // "%d %d %d %d".
    Color parseColorRGBA(const char* name) const;
    // "%f %f", missing numbers 0.
    Vector2 parsePair(const char* name) const;
    // Millimetres "%f %f" to points through ScreenCoord::sRealScreenConvert.
    Vector2 parseRealWorldToScreen(const char* name) const;
    // "%f %f %d %d": screen fractions plus offsets in points.
    Vector2 parseScreenCoordToScreen(const char* name) const;
    // Width over height from "w:h" (a missing number counts as 1) or a plain
    // number. False, logged, and the output untouched when absent or when the
    // ratio is zero or not finite.
    bool parseAspectRatio(const char* name, float& aspect) const;

    // The element's size: "sizeMM", else "size" with the aspect rules;
    // `reference` is the widget whose base size "keepAspect" keeps.
    Vector2 parseSizeToScreen(Widget* reference) const;
    // The widget centre from the parent and justification attributes plus "pos".
    Vector2 parsePositionToScreen(Widget* parent, const Vector2& size) const;

    // Empty for an empty name; otherwise the texture manager's texture of
    // the file's texture path + name.
    SharedPtr<Texture> getTexture(const std::string& name) const;
    SharedPtr<Texture> parseTexture(const char* name) const;
    // The values of prefix0, prefix1 ... up to the first absent or empty one.
    std::vector<std::string> getTextureNames(const std::string& prefix) const;

    // Logs a problem with this element on the engine channel, naming the file.
    void complain(const char* attribute, const char* problem) const;

    xmlNode* getElement() const { return mElement; }
    const std::string& getFileName() const { return mFileName; }

private:
    bool _value(const char* name, std::string& value) const;

    xmlNode* mElement;
    std::string mFileName;
    std::string mTexturePath;
};

} // namespace Torvane
