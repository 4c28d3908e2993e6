/*
 * Turns the attributes of one XML layout element into numbers, colours, textures, and screen sizes
 * and positions. Apart from booleans, values are copied out of libxml2 by _value; numbers then
 * pass through NumberScanner, which bounds them and remembers any it had to replace, so that the
 * parser can log the attribute through complain. A missing or malformed attribute does not stop
 * the reading but yields a default, which is why has exists to tell absence from a written value.
 * A widget's size has to be worked out before its position, which takes it as input.
 */
#include "Graphics/GUI/WidgetAttributeReader.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XML/XML.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Torvane {

namespace {

// Reads numbers one after the other the way sscanf does: leading blanks are
// skipped, the first number that does not parse ends the reading, and the
// numbers not read keep their preset values. Numbers beyond a limit are
// noted and read as 0.
class NumberScanner {
public:
    // Keeps its own copy: callers pass temporaries.
    explicit NumberScanner(const std::string& text)
        : mText(text), mCursor(mText.c_str()), mStopped(false), mOutOfRange(false)
    {
    }
    // A copied mCursor would still point into the text of the other scanner.
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    bool readFloat(float& value, float limit)
    {
        if (mStopped)
            return false;
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
        // would spoil a good number.
        errno = 0;
        const float read = std::strtof(mCursor, &end);
        if (end == mCursor)
            return _stop();
        mCursor = end;
        // strtof also accepts "inf" and "nan". A NaN compares false with any limit, so isfinite
        // has to catch it.
        if (errno == ERANGE || !std::isfinite(read) || std::fabs(read) > limit) {
            mOutOfRange = true;
            value = 0.0f;
        } else {
            value = read;
        }
        // A refused number still counts as read, so the next ones keep their places: "1e99 5"
        // gives 0 and then 5.
        return true;
    }

    bool readInt(int& value, int limit)
    {
        if (mStopped)
            return false;
        char* end = nullptr;
        errno = 0;
        // Base 10 is fixed, so "010" is ten. Reading ends at a decimal point: "12.5" gives 12 and
        // leaves ".5", on which a following readInt stops.
        const long read = std::strtol(mCursor, &end, 10);
        if (end == mCursor)
            return _stop();
        mCursor = end;
        // Compared while still a long, before the cast to int could cut it short.
        if (errno == ERANGE || read > limit || read < -static_cast<long>(limit)) {
            mOutOfRange = true;
            value = 0;
        } else {
            value = static_cast<int>(read);
        }
        return true;
    }

    // A literal character of the format: must come next, blanks not skipped.
    bool expect(char c)
    {
        if (mStopped || *mCursor != c)
            return _stop();
        ++mCursor;
        return true;
    }

    bool outOfRange() const { return mOutOfRange; }

private:
    bool _stop()
    {
        mStopped = true;
        return false;
    }

    // Must stay declared before mCursor: members are initialised in declaration order, and the
    // cursor points into this string.
    const std::string mText;
    const char* mCursor;
    bool mStopped;
    bool mOutOfRange;
};

// Screen offsets are ints in the file; the float limit keeps them in the same range.
constexpr int kOffsetLimit = static_cast<int>(WidgetAttributeReader::kFloatLimit);

} // namespace

// Only the pointer to the element is kept, so its XML document must stay loaded while the reader
// is in use.
WidgetAttributeReader::WidgetAttributeReader(xmlNode* element, const std::string& fileName,
                                             const std::string& texturePath)
    : mElement(element), mFileName(fileName), mTexturePath(texturePath)
{
}

// True for an attribute that is present but empty as well.
bool WidgetAttributeReader::has(const char* name) const
{
    return xmlHasProp(mElement, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool WidgetAttributeReader::_value(const char* name, std::string& value) const
{
    // xmlGetProp returns a copy owned by the caller, which must go back through xmlFree. When the
    // attribute is missing, value is left as it was.
    xmlChar* text = xmlGetProp(mElement, reinterpret_cast<const xmlChar*>(name));
    if (text == nullptr)
        return false;
    value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

// Fetches the value again itself, so a caller passes just the name and the end of the sentence.
void WidgetAttributeReader::complain(const char* attribute, const char* problem) const
{
    std::string value;
    _value(attribute, value);
    // Enough of the value to find it in the file; a hostile one may be huge.
    if (value.size() > 40)
        value = value.substr(0, 40) + "...";
    Logger::printf("Torvane", Logger::SEVERITY_ERROR, "WidgetHelper: %s: <%s> attribute %s=\"%s\" %s\n",
                   mFileName.c_str(), reinterpret_cast<const char*>(mElement->name), attribute, value.c_str(),
                   problem);
}

std::string WidgetAttributeReader::parseString(const char* name) const
{
    std::string value;
    _value(name, value);
    return value;
}

// A missing attribute gives -1, but one without a leading number gives 0, as does one beyond the
// limit.
int WidgetAttributeReader::parseInt(const char* name, int limit) const
{
    std::string text;
    if (!_value(name, text))
        return -1;
    NumberScanner scanner(text);
    int value = 0;
    scanner.readInt(value, limit);
    if (scanner.outOfRange())
        complain(name, "is out of range, read as 0");
    return value;
}

bool WidgetAttributeReader::parseBool(const char* name) const
{
    return XML::parseBool(mElement, name);
}

float WidgetAttributeReader::parseFloat(const char* name) const
{
    std::string text;
    if (!_value(name, text))
        return 0.0f;
    NumberScanner scanner(text);
    float value = 0.0f;
    scanner.readFloat(value, kFloatLimit);
    if (scanner.outOfRange())
        complain(name, "is out of range, read as 0");
    return value;
}

// A missing attribute gives opaque mid grey.
Color WidgetAttributeReader::parseColor(const char* name) const
{
    std::string text;
    if (!_value(name, text))
        return Color(128, 128, 128, 255);
    return Color::parseColorFromString(text);
}

Color WidgetAttributeReader::parseColorRGBA(const char* name) const
{
    return Color::parseColorFromStringRGBA(parseString(name));
}

Vector2 WidgetAttributeReader::parsePair(const char* name) const
{
    Vector2 pair;
    NumberScanner scanner(parseString(name));
    if (scanner.readFloat(pair.x, kFloatLimit))
        scanner.readFloat(pair.y, kFloatLimit);
    if (scanner.outOfRange())
        complain(name, "holds a number out of range, read as 0");
    return pair;
}

Vector2 WidgetAttributeReader::parseRealWorldToScreen(const char* name) const
{
    return parsePair(name) * ScreenCoord::sRealScreenConvert;
}

Vector2 WidgetAttributeReader::parseScreenCoordToScreen(const char* name) const
{
    Vector2 relative;
    int absoluteX = 0;
    int absoluteY = 0;
    NumberScanner scanner(parseString(name));
    // Order in the text is two relative floats, then two whole offsets: "0.5 0.5 10 -20" is half
    // of each axis, shifted by 10 and -20. If the text ends early, the offsets not reached stay 0.
    if (scanner.readFloat(relative.x, kFloatLimit) && scanner.readFloat(relative.y, kFloatLimit) &&
        scanner.readInt(absoluteX, kOffsetLimit))
        scanner.readInt(absoluteY, kOffsetLimit);
    if (scanner.outOfRange())
        complain(name, "holds a number out of range, read as 0");
    return ScreenCoord(relative, Vector2(static_cast<float>(absoluteX), static_cast<float>(absoluteY))).toScreen();
}

bool WidgetAttributeReader::parseAspectRatio(const char* name, float& aspect) const
{
    std::string text;
    if (!_value(name, text))
        return false;
    float ratio = 0.0f;
    NumberScanner scanner(text);
    if (text.find(':') != std::string::npos) {
        // "16:9" gives about 1.78. Both start at 1, so "16:" counts as 16:1.
        int width = 1;
        int height = 1;
        if (scanner.readInt(width, kOffsetLimit) && scanner.expect(':'))
            scanner.readInt(height, kOffsetLimit);
        // As floats: a height of 0 must not divide as integers.
        ratio = static_cast<float>(width) / static_cast<float>(height);
    } else {
        scanner.readFloat(ratio, kFloatLimit);
    }
    // "16:0" arrives here as infinity and "0:0" as NaN. Zero is refused too, because
    // parseSizeToScreen divides by the result. The caller's aspect stays unchanged on every
    // refusal.
    if (scanner.outOfRange() || !std::isfinite(ratio) || ratio == 0.0f) {
        complain(name, "is not a usable aspect ratio, ignored");
        return false;
    }
    aspect = ratio;
    return true;
}

Vector2 WidgetAttributeReader::parseSizeToScreen(Widget* reference) const
{
    Vector2 size = parseRealWorldToScreen("sizeMM");
    // A non-zero sizeMM wins outright: size and the aspect attributes are then not looked at.
    if (size != Vector2::Zero)
        return size;
    size = parseScreenCoordToScreen("size");
    if (!has("forceAspect") && !has("keepAspect"))
        return size;

    // Stays 1, a square, if neither forceAspect nor keepAspect supplies a usable ratio.
    float aspect = 1.0f;
    parseAspectRatio("forceAspect", aspect);
    if (parseBool("keepAspect") && reference) {
        // Takes precedence over forceAspect. A base height of 0 gives infinity or NaN, which the
        // next test turns away.
        const float kept = reference->mBaseSize.x / reference->mBaseSize.y;
        if (std::isfinite(kept) && kept != 0.0f)
            aspect = kept;
        else
            complain("keepAspect", "has no usable aspect in the widget's size, ignored");
    }
    const std::string basis = StringHelper::toLower(parseString("aspectBasis"));
    // Width leads unless the basis says otherwise. With an aspect of 2, a width of 200 sets the
    // height to 100; with basis "height", a height of 100 sets the width to 200.
    if (has("aspectBasis") && (basis == "height" || basis == "y"))
        size.x = size.y * aspect;
    else
        size.y = size.x / aspect;
    return size;
}

Vector2 WidgetAttributeReader::parsePositionToScreen(Widget* parent, const Vector2& size) const
{
    const Vector2 half(0.5f, 0.5f);
    Vector2 position;
    if (parent) {
        const Vector2 parentSize = parent->getSize();
        if (has("posByParentSize")) {
            // Positions are centres, so subtracting half the parent's size makes the fraction
            // count from its low edge. For a parent centred at 100 and 80 wide, 0.25 gives 100 +
            // 20 - 40 = 80.
            position = parent->getWorldPosition() + parentSize * parsePair("posByParentSize") - parentSize * 0.5f;
        } else if (has("justifyWidgetByParent")) {
            const Vector2 justify = parsePair("justifyWidgetByParent");
            // Lines up matching edges. With the same parent and a widget 20 wide, 0 gives 70, so
            // both begin at 60; 1 gives 130, so both end at 140; 0.5 centres it.
            position = parent->getWorldPosition() - parentSize * 0.5f + justify * parentSize + (half - justify) * size;
        } else {
            position = parent->getLocalPosition();
            if (parseBool("parentSizeOffsetX"))
                position.x += parentSize.x;
            if (parseBool("parentSizeOffsetY"))
                position.y += parentSize.y;
            // Half of each width puts the two edge to edge: 80 and 20 wide gives centres 50 apart.
            if (parseBool("parentLineUpX"))
                position.x += (parentSize.x + size.x) * 0.5f;
            if (parseBool("parentLineUpY"))
                position.y += (parentSize.y + size.y) * 0.5f;
        }
    }
    // Replaces whatever the parent contributed and aligns against the screen instead; the pos
    // offset is still added afterwards.
    if (has("justifyWidget")) {
        const Vector2 justify = parsePair("justifyWidget");
        position = justify * ScreenCoord::sScreenSize + (half - justify) * size;
    }
    return position + parseScreenCoordToScreen("pos");
}

SharedPtr<Texture> WidgetAttributeReader::getTexture(const std::string& name) const
{
    // Without this, an empty name would ask the manager for the bare texture path.
    if (name.empty())
        return SharedPtr<Texture>();
    return TextureManager::getManager()->getTexture(mTexturePath + name, SharedPtr<Callback>(),
                                                    FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

SharedPtr<Texture> WidgetAttributeReader::parseTexture(const char* name) const
{
    return getTexture(parseString(name));
}

std::vector<std::string> WidgetAttributeReader::getTextureNames(const std::string& prefix) const
{
    std::vector<std::string> names;
    // Counts up from 0 and ends at the first missing or empty attribute: with numbers 0, 1 and 3
    // present, two names are returned.
    for (int i = 0;; ++i) {
        const std::string name = parseString((prefix + StringHelper::intToStr(i)).c_str());
        if (name.empty())
            return names;
        names.push_back(name);
    }
}

} // namespace Torvane
