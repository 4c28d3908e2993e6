/*
 * Compares a level file's text with the text a save would write, and names the first thing lost,
 * changed or added; an empty string means no difference. Both texts are parsed, then one walk
 * takes the original's elements in file order and pairs each with the written element of the same
 * kind and number. Within a pair it looks at stray content, locations and properties. Values count
 * as equal when their numbers are, and a key missing on one side is accepted when its absence
 * means the same. Complaints travel up as text, and the first ends the walk.
 */
#include "Editor/LevelFileComparison.h"

#include "Editor/EditorFileWriter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/YSwitch.h"
#include "IO/XML/XML.h"
#include "Utilities/NumberText.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

namespace Rururuvo {

namespace {

// A hostile file may hold megabytes in one value: what a difference quotes
// is cut to what a banner can show.
const size_t kShownBytes = 20;

// The room position of a level without one; a save writes it as the room.
const Torvane::Vector2 kNoRoom(-1.0f, -1.0f);

// Frees a parsed document on every way out of the comparison, early returns included.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

std::string shown(const std::string& text)
{
    // Control bytes become '?' so that a quoted value stays on one line. A text over 20 bytes is
    // cut and ends in "..."; if a three-byte character starts at offset 19, the cut moves back to
    // 19 and the character is dropped whole.
    std::string out;
    size_t end = text.size();
    if (end > kShownBytes) {
        end = kShownBytes;
        // Never inside a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    for (size_t i = 0; i < end; ++i)
        out += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
    return end < text.size() ? out + "..." : out;
}

std::string quoted(const std::string& text) { return "\"" + shown(text) + "\""; }

std::string nameOf(const xmlNode* node)
{
    return node->name ? std::string(reinterpret_cast<const char*>(node->name)) : std::string();
}

std::string nameOf(const xmlAttr* attribute)
{
    return attribute->name ? std::string(reinterpret_cast<const char*>(attribute->name)) : std::string();
}

std::string textOf(const xmlAttr* attribute)
{
    // The 1 asks libxml to put the text of entities in place of their references. The returned
    // string belongs to the caller, and a null one reads as empty.
    xmlChar* text = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    const std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

bool attribute(const xmlNode* element, const char* name, std::string& value)
{
    // value is written only when the attribute is found, so a caller can put its default there
    // beforehand. A null element has no attributes.
    for (const xmlAttr* a = element ? element->properties : nullptr; a != nullptr; a = a->next) {
        if (nameOf(a) == name) {
            value = textOf(a);
            return true;
        }
    }
    return false;
}

bool isBlank(const xmlChar* text)
{
    // Null content counts as blank. Indentation between elements is blank text too and so never
    // raises a complaint.
    for (const xmlChar* c = text; c && *c; ++c)
        if (!std::isspace(*c))
            return false;
    return true;
}

// Complains about text an element holds between its children, and about
// attributes other than those allowed; empty when there are none.
std::string strayContent(const xmlNode* element, const std::string& where, std::initializer_list<const char*> allowed)
{
    // Looks only at the element's own attributes and direct text; what lies deeper is left to the
    // checks on its children. Comments are passed over without complaint.
    for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
        const std::string name = nameOf(a);
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* ok) { return name == ok; }))
            return where + ": attribute " + shown(name) + " of " + shown(nameOf(element)) + " is not kept";
    }
    for (const xmlNode* child = element->children; child != nullptr; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && !isBlank(child->content))
            return where + ": text inside " + shown(nameOf(element)) + " is not kept";
    return std::string();
}

std::vector<xmlNode*> elements(const xmlNode* parent)
{
    // Keeps document order and skips text, comments and other nodes. A null parent gives an empty
    // list, so callers may ask for the children of an element that is not there.
    std::vector<xmlNode*> out;
    for (xmlNode* child = parent ? parent->children : nullptr; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            out.push_back(child);
    return out;
}

std::vector<xmlNode*> named(const std::vector<xmlNode*>& list, const char* name)
{
    // Order is kept, so entry i is the i-th element of that name, which the pairing in Walk relies
    // on.
    std::vector<xmlNode*> out;
    for (xmlNode* node : list)
        if (nameOf(node) == name)
            out.push_back(node);
    return out;
}

bool isLocation(const xmlNode* node)
{
    // The original may use either form; the written side is searched for AbsoluteLocation alone.
    return nameOf(node) == "AbsoluteLocation" || nameOf(node) == "GridLocation";
}

// Integer and Real are kept apart so that whole numbers can be compared exactly; None is a token
// that is no plain number.
enum class NumberKind { None, Integer, Real };

// Plain decimal numbers only: the reader takes neither hexadecimal nor words.
NumberKind numberKind(const std::string& text)
{
    size_t i = 0;
    // Moves the given position past the digits and returns how many there were.
    const auto digitsFrom = [&](size_t& at) {
        size_t count = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            ++count;
        }
        return count;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = digitsFrom(i);
    bool real = false;
    if (i < text.size() && text[i] == '.') {
        real = true;
        ++i;
        // Digits on one side of the point are enough: "5." and ".5" are Real, while "." alone is
        // None.
        digits += digitsFrom(i);
    }
    if (digits == 0)
        return NumberKind::None;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        real = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // An exponent needs a digit of its own: "1e5" is Real, "1e" is None.
        if (digitsFrom(i) == 0)
            return NumberKind::None;
    }
    // Anything left over spoils the token: "0x10" stops at the x and is None.
    if (i != text.size())
        return NumberKind::None;
    return real ? NumberKind::Real : NumberKind::Integer;
}

bool sameNumber(const std::string& a, const std::string& b)
{
    const NumberKind ka = numberKind(a);
    const NumberKind kb = numberKind(b);
    // A word does not even equal itself here; identical texts are settled in sameValue before this
    // is asked.
    if (ka == NumberKind::None || kb == NumberKind::None)
        return false;
    if (ka == NumberKind::Integer && kb == NumberKind::Integer) {
        // Whole numbers exactly: a float would take 16777217 for 16777216.
        const auto whole = [](const std::string& text, long long& value) {
            // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
            const char* begin = text.c_str() + (text[0] == '+' ? 1 : 0);
            const std::from_chars_result read = std::from_chars(begin, text.c_str() + text.size(), value);
            return read.ec == std::errc() && read.ptr == text.c_str() + text.size();
        };
        long long va = 0;
        long long vb = 0;
        // A whole number too large for long long fails to read, and the pair goes on to the float
        // comparison.
        if (whole(a, va) && whole(b, vb))
            return va == vb;
    }
    // Otherwise as the reader takes them: single-precision floats.
    float fa = 0.0f;
    float fb = 0.0f;
    // "1" and "1.000000" meet here, one Integer and one Real, and are equal as floats.
    return Torvane::NumberText::scanFloats(a.c_str(), &fa, 1) == 1 &&
           Torvane::NumberText::scanFloats(b.c_str(), &fb, 1) == 1 && fa == fb;
}

// Numbers and their separators: a gap is "," when it holds a comma, " "
// otherwise; blanks at either end do not count.
void split(const std::string& text, std::vector<std::string>& tokens, std::string& gaps)
{
    const auto separator = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (i < text.size()) {
        // A text that starts with a comma yields an empty first token. That is no number, so such
        // a list matches only its exact copy.
        size_t end = i;
        while (end < text.size() && !separator(text[end]))
            ++end;
        tokens.push_back(text.substr(i, end - i));
        bool comma = false;
        for (; end < text.size() && separator(text[end]); ++end)
            comma = comma || text[end] == ',';
        // Blanks at the end leave no gap, but a comma there does: "1 2 " gives one gap, "1,2,"
        // gives two. A trailing comma is therefore a difference.
        if (end < text.size() || comma)
            gaps += comma ? ',' : ' ';
        i = end;
    }
}

bool isIndexed(const std::string& key, const char* stem)
{
    const size_t length = std::strlen(stem);
    // At least one digit and nothing else must follow the stem: "ConnectedSpout12" belongs to
    // "ConnectedSpout", "ConnectedSpoutProbability0" does not.
    return key.size() > length && key.compare(0, length, stem) == 0 &&
           std::all_of(key.begin() + static_cast<long>(length), key.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string indexed(const char* stem, size_t index) { return stem + std::to_string(index); }

using Values = std::map<std::string, std::string>;

// The unbroken run of stem0, stem1, ... taken out of the values.
std::vector<std::string> takeRun(Values& values, const char* stem)
{
    std::vector<std::string> run;
    // Ends at the first missing number. With 0, 1 and 3 present, 0 and 1 are taken, and 3 stays in
    // the map to be compared like an ordinary property.
    for (size_t i = 0;; ++i) {
        auto found = values.find(indexed(stem, i));
        if (found == values.end())
            return run;
        run.push_back(found->second);
        values.erase(found);
    }
}

size_t runLength(const Values& values, const char* stem)
{
    // Counts as takeRun does but leaves the values in place, because the links themselves are
    // still to be compared key by key.
    size_t i = 0;
    while (values.count(indexed(stem, i)))
        ++i;
    return i;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : ", ") + text;
    return out;
}

// One pass over the two documents, with what is known of the level at hand. Each check returns its
// complaint as text, or an empty string for none. Callers hand the first complaint on at once, so
// the order of the checks decides which difference is reported.
class Walk {
public:
    // Only references are kept, so the arguments must outlive the walk. firstDifference passes its
    // own members and finishes the walk within one expression.
    Walk(const std::vector<LevelFileComparison::WrittenObject>& objects, const std::optional<Torvane::Vector2>& room,
         const LevelFileComparison::CellPosition& cellPosition)
        : mObjects(objects), mRoom(room), mCellPosition(cellPosition)
    {
    }

    std::string run(xmlDoc* original, xmlDoc* written)
    {
        // The document type lies outside the root element, where the walk below would not meet it.
        if (original->intSubset || original->extSubset)
            return "the level file: its document type declaration is not kept";
        const xmlNode* root = xmlDocGetRootElement(original);
        const xmlNode* writtenRoot = xmlDocGetRootElement(written);
        if (!root || nameOf(root) != "Objects" || !writtenRoot || nameOf(writtenRoot) != "Objects")
            return "the level file: not a level document as read or as saved";
        std::string problem = strayContent(root, "the level file", {});
        if (!problem.empty())
            return problem;
        const std::vector<xmlNode*> children = elements(writtenRoot);
        // Splitting the written elements by kind means that order counts only within a kind: a
        // Room before or after the objects makes no difference.
        const std::vector<xmlNode*> objects = named(children, "Object");
        const std::vector<xmlNode*> rooms = named(children, "Room");
        const std::vector<xmlNode*> properties = named(children, "Properties");
        const std::vector<xmlNode*> regions = named(children, "Region");
        size_t objectCount = 0;
        size_t roomCount = 0;
        size_t propertiesCount = 0;
        size_t regionCount = 0;
        for (const xmlNode* child : elements(root)) {
            const std::string name = nameOf(child);
            if (name == "Object") {
                const size_t index = objectCount++;
                // When the written file has run out of objects, a null goes in and _object words
                // the loss.
                problem = _object(child, index < objects.size() ? objects[index] : nullptr, index);
            } else if (name == "Room") {
                // A second Room is a complaint even when it equals the first.
                problem = roomCount++ > 0 ? "the level file: a second Room is not kept"
                                          : _room(child, rooms.empty() ? nullptr : rooms.front());
            } else if (name == "Properties") {
                problem = propertiesCount++ > 0
                              ? "the level file: a second Properties of the level is not kept"
                              : _properties("the level's properties", child,
                                            properties.empty() ? nullptr : properties.front(), nullptr);
            } else if (name == "Region") {
                const size_t index = regionCount++;
                problem = _region(child, index < regions.size() ? regions[index] : nullptr, index);
            } else {
                problem = "the level file: element " + shown(name) + " is not kept";
            }
            if (!problem.empty())
                return problem;
        }
        // The original's objects are all paired by now, so objectCount is the index of the first
        // written object without a partner.
        if (objectCount < objects.size()) {
            std::string name;
            attribute(objects[objectCount], "name", name);
            return "the level file: a save adds object " + shown(name);
        }
        // A level without a Room is still checked: the null stands for the original, and what the
        // reader takes for a missing room is compared with what is written. The level's properties
        // are treated likewise below.
        if (roomCount == 0)
            problem = _room(nullptr, rooms.empty() ? nullptr : rooms.front());
        if (problem.empty() && propertiesCount == 0)
            problem = _properties("the level's properties", nullptr,
                                  properties.empty() ? nullptr : properties.front(), nullptr);
        if (problem.empty() && regionCount < regions.size())
            problem = "the level file: a save adds region " + std::to_string(regionCount + 1);
        return problem;
    }

private:
    // Where the written file puts it: the AbsoluteLocation value of element.
    static std::string writtenLocation(const xmlNode* element)
    {
        // Stays empty when there is no such element, and then equals no written-out position.
        std::string value;
        const std::vector<xmlNode*> locations = named(elements(element), "AbsoluteLocation");
        if (!locations.empty())
            attribute(locations.front(), "value", value);
        return value;
    }

    // Where the reader puts what this location gives; false when it refuses it.
    bool _readPosition(const xmlNode* location, Torvane::Vector2& position) const
    {
        std::string value;
        attribute(location, "value", value);
        // The function may be empty; a grid location then counts as refused.
        if (nameOf(location) == "GridLocation")
            return mCellPosition && mCellPosition(value, position);
        float xy[2] = {0.0f, 0.0f};
        // A third number goes unnoticed at this point. For an absolute location it shows in
        // _location, where the two texts have different numbers of tokens.
        if (Torvane::NumberText::scanFloats(value.c_str(), xy, 2) != 2)
            return false;
        position = Torvane::Vector2(xy[0], xy[1]);
        return true;
    }

    // One location as read against the position written. `absent` is what
    // the reader takes when there is none; `held` where the level has the
    // thing at opening: elsewhere than the file puts it, the file's value
    // is not what the level takes and a save writes where the level has it.
    std::string _location(const std::string& where, const std::vector<xmlNode*>& locations, bool lastWins,
                          const xmlNode* written, const Torvane::Vector2& absent,
                          const std::optional<Torvane::Vector2>& held)
    {
        const std::string value = writtenLocation(written);
        // Several locations are a complaint whatever their values, so below this the list holds at
        // most one, and lastWins matters for the wording alone.
        if (locations.size() > 1)
            return where + ": " + std::to_string(locations.size()) + " locations, a save keeps the " +
                   (lastWins ? "last" : "first");
        Torvane::Vector2 read = absent;
        std::string text;
        if (!locations.empty()) {
            const xmlNode* location = locations.front();
            std::string problem = strayContent(location, where, {"value"});
            if (!problem.empty())
                return problem;
            attribute(location, "value", text);
            if (!_readPosition(location, read))
                return where + ": " + shown(nameOf(location)) + " " + quoted(text) + " is not read";
            // An absolute location is compared by its own text. A grid location names a cell, so
            // the position found for it is first put into the form a save uses.
            if (nameOf(location) == "AbsoluteLocation" ? LevelFileComparison::sameValue(text, value)
                                                       : LevelFileComparison::sameValue(
                                                             EditorFileWriter::locationText(read), value))
                return std::string();
        } else if (LevelFileComparison::sameValue(EditorFileWriter::locationText(absent), value)) {
            return std::string();
        }
        // Reached only when file and save differ. If the file gives 10 20 but the level holds the
        // thing at 15 20, the save just writes the level's own place and nothing is reported. If
        // the level holds it at 10 20, the change comes from the save and is reported.
        if (held && !(held->x == read.x && held->y == read.y))
            return std::string();
        if (locations.empty())
            return where + ": a save adds the location " + quoted(value);
        const std::string kind = nameOf(locations.front());
        return where + ": " + kind + " " + quoted(text) + " would be saved as " +
               (kind == "GridLocation" ? "AbsoluteLocation " : "") + quoted(value);
    }

    std::string _object(const xmlNode* original, const xmlNode* written, size_t index)
    {
        std::string name;
        const bool hasName = attribute(original, "name", name);
        // An object without a name is labelled by its place counted from 1, so index 0 is "number
        // 1".
        const std::string where = "object " + (hasName ? shown(name) : "number " + std::to_string(index + 1));
        if (!written)
            return where + " is not kept";
        std::string writtenName;
        attribute(written, "name", writtenName);
        if (!hasName)
            return where + ": has no name, a save names it " + quoted(writtenName);
        // Pairing goes by place: if a save drops the second of three objects, the complaint arises
        // there and shows the name of the third, which has moved up.
        if (writtenName != name)
            return where + " is not kept in its place, a save writes " + shown(writtenName) + " there";
        std::string problem = strayContent(original, where, {"name"});
        if (!problem.empty())
            return problem;
        const std::vector<xmlNode*> children = elements(original);
        // Foreign elements are ruled out first, so what remains is locations and Properties only.
        for (const xmlNode* child : children)
            if (!isLocation(child) && nameOf(child) != "Properties")
                return where + ": element " + shown(nameOf(child)) + " is not kept";
        std::vector<xmlNode*> locations;
        std::copy_if(children.begin(), children.end(), std::back_inserter(locations), isLocation);
        // An object takes its last location; none places it at the origin.
        problem = _location(where, locations, true, written, Torvane::Vector2(0.0f, 0.0f),
                            index < mObjects.size() ? mObjects[index].position : std::nullopt);
        if (!problem.empty())
            return problem;
        const std::vector<xmlNode*> properties = named(children, "Properties");
        if (properties.size() > 1)
            return where + ": " + std::to_string(properties.size()) + " Properties elements, a save writes one";
        const std::vector<xmlNode*> writtenProperties = named(elements(written), "Properties");
        // Used for an index without a record. Passing null instead would switch off the rules for
        // objects, such as those for Angle, switch targets and ports.
        static const LevelFileComparison::WrittenObject kNothingKnown;
        return _properties(where, properties.empty() ? nullptr : properties.front(),
                           writtenProperties.empty() ? nullptr : writtenProperties.front(),
                           index < mObjects.size() ? &mObjects[index] : &kNothingKnown);
    }

    std::string _room(const xmlNode* original, const xmlNode* written)
    {
        const std::string where = "the room";
        std::vector<xmlNode*> locations;
        if (original) {
            std::string problem = strayContent(original, where, {});
            if (!problem.empty())
                return problem;
            for (xmlNode* child : elements(original)) {
                if (!isLocation(child))
                    return where + ": element " + shown(nameOf(child)) + " is not kept";
                locations.push_back(child);
            }
        }
        // The room takes its first location.
        return _location(where, locations, false, written, kNoRoom, mRoom);
    }

    std::string _region(const xmlNode* original, const xmlNode* written, size_t index)
    {
        const std::string where = "region " + std::to_string(index + 1);
        if (!written)
            return where + " is not kept";
        std::string problem = strayContent(original, where, {"tlCell", "brCell"});
        if (!problem.empty())
            return problem;
        for (const char* corner : {"tlCell", "brCell"}) {
            // A corner not given is the cell 0,0.
            std::string read = "0,0";
            std::string value;
            // read keeps "0,0" when the original lacks the corner, while value stays empty when
            // the written one does.
            attribute(original, corner, read);
            attribute(written, corner, value);
            if (!LevelFileComparison::sameValue(read, value))
                return where + ": " + corner + " " + quoted(read) + " would be saved as " + quoted(value);
        }
        const std::vector<xmlNode*> children = elements(original);
        for (const xmlNode* child : children)
            if (nameOf(child) != "Properties")
                return where + ": element " + shown(nameOf(child)) + " is not kept";
        // Only Properties elements have passed the loop, so the number of children is the number
        // of Properties.
        if (children.size() > 1)
            return where + ": " + std::to_string(children.size()) + " Properties elements, a save writes one";
        const std::vector<xmlNode*> writtenProperties = named(elements(written), "Properties");
        return _properties(where, children.empty() ? nullptr : children.front(),
                           writtenProperties.empty() ? nullptr : writtenProperties.front(), nullptr);
    }

    // The Property values of a Properties element, or why they are not all kept.
    static std::string readValues(const std::string& where, const xmlNode* element, Values& values)
    {
        // A missing Properties element gives no values, the same as an empty one.
        if (!element)
            return std::string();
        std::string problem = strayContent(element, where, {});
        if (!problem.empty())
            return problem;
        for (const xmlNode* property : elements(element)) {
            if (nameOf(property) != "Property")
                return where + ": element " + shown(nameOf(property)) + " in Properties is not kept";
            problem = strayContent(property, where, {"name", "value"});
            if (problem.empty() && !elements(property).empty())
                problem = where + ": element " + shown(nameOf(elements(property).front())) +
                          " in a Property is not kept";
            if (!problem.empty())
                return problem;
            std::string name;
            std::string value;
            if (!attribute(property, "name", name) || !attribute(property, "value", value))
                return where + ": a Property without name or value is not kept";
            // emplace leaves an existing key alone and answers false, which is how a repeated name
            // is noticed.
            if (!values.emplace(name, value).second)
                return where + ": property " + shown(name) + " is given twice, a save keeps one";
        }
        return std::string();
    }

    // Whether a key left out means the value the other side gives it.
    static bool absenceMeans(const std::string& key, const std::string& value,
                             const LevelFileComparison::WrittenObject* object)
    {
        // The level's own properties and those of a region come without an object, so there a key
        // present on one side only is a difference.
        if (!object)
            return false;
        // The level reader alone reads these, with no object-file default.
        if (key == "Angle")
            return LevelFileComparison::sameValue(value, "0");
        if (isIndexed(key, "ConnectedSpoutProbability"))
            return LevelFileComparison::sameValue(value, "1");
        // The text is turned into a port first, so whatever YSwitch reads as top will do.
        if (isIndexed(key, "ConnectedYSwitchPort"))
            return YSwitch::strToYSwitchPort(value) == YSP_TOP;
        // A default in the object file settles the matter either way; PlatinumType falls back to
        // "both" only when there is none.
        if (const Torvane::Property* fallback = object->defaults.getValueForKey(key))
            return LevelFileComparison::sameValue(value, fallback->asString());
        if (key == "PlatinumType")
            return InteractiveObject::strToPlatinumType(value) == InteractiveObject::PT_BOTH;
        return false;
    }

    static bool sameForKey(const std::string& key, const std::string& a, const std::string& b,
                           const LevelFileComparison::WrittenObject* object)
    {
        // Texts that turn into the same port are the same value, even when they are spelled
        // differently.
        if (object && isIndexed(key, "ConnectedYSwitchPort"))
            return YSwitch::strToYSwitchPort(a) == YSwitch::strToYSwitchPort(b);
        return LevelFileComparison::sameValue(a, b);
    }

    // The top, left and right bands of a Y-switch's connections as play
    // splits them; false when a counter is no whole number.
    static bool bands(Values& values, const LevelFileComparison::WrittenObject& object, size_t links, int& left,
                      int& right, std::string& text)
    {
        // Stand when neither the file nor the object's defaults give a counter: 0 and 1 put no
        // link on top, the first on the left and the rest on the right.
        int counters[2] = {0, 1};
        const char* keys[2] = {"FirstLeftSpout", "FirstRightSpout"};
        for (int i = 0; i < 2; ++i) {
            std::string value;
            auto found = values.find(keys[i]);
            if (found != values.end()) {
                value = found->second;
                // Taken out so that the key-by-key comparison later does not set the raw counters
                // against each other; different counters can mean the same bands.
                values.erase(found);
            } else if (const Torvane::Property* fallback = object.defaults.getValueForKey(keys[i])) {
                value = fallback->asString();
            } else {
                value = std::to_string(counters[i]);
            }
            text += (i ? "/" : "") + value;
            int32_t read = 0;
            // The value has already been added to text, so the complaint can show the counter that
            // failed.
            if (numberKind(value) != NumberKind::Integer || Torvane::NumberText::scanInts(value.c_str(), &read, 1) != 1)
                return false;
            counters[i] = read;
        }
        const int count = static_cast<int>(links);
        // With 3 links, counters 2 and 9 become 2 and 3, and so equal a saved 2 and 3. The left
        // limit comes first because the right one may not lie below it.
        left = std::clamp(counters[0], 0, count);
        right = std::clamp(counters[1], left, count);
        return true;
    }

    std::string _properties(const std::string& where, const xmlNode* original, const xmlNode* written,
                            const LevelFileComparison::WrittenObject* object)
    {
        Values read;
        Values saved;
        std::string problem = readValues(where, original, read);
        if (problem.empty())
            problem = readValues(where + " as saved", written, saved);
        if (!problem.empty())
            return problem;
        if (object) {
            // A switch's targets are a set, written in name order.
            std::vector<std::string> targets = takeRun(read, "ConnectedObject");
            std::vector<std::string> savedTargets = takeRun(saved, "ConnectedObject");
            std::vector<std::string> sortedTargets = targets;
            // The order in the file does not count, but repetition does: A, A in the file differs
            // from a single saved A.
            std::sort(sortedTargets.begin(), sortedTargets.end());
            if (sortedTargets != savedTargets)
                return where + ": switch targets " + quoted(joined(targets)) + " would be saved as " +
                       quoted(joined(savedTargets));
        }
        if (object && object->ySwitch) {
            // Both sides are clamped to the original's number of links, so the two results can be
            // compared directly. The ConnectedSpout keys themselves stay in the maps for the loop
            // below.
            const size_t links = runLength(read, "ConnectedSpout");
            int left[2] = {0, 0};
            int right[2] = {0, 0};
            std::string texts[2];
            const bool readable = bands(read, *object, links, left[0], right[0], texts[0]);
            const bool savedReadable = bands(saved, *object, links, left[1], right[1], texts[1]);
            if (!readable || !savedReadable || left[0] != left[1] || right[0] != right[1])
                return where + ": FirstLeftSpout/FirstRightSpout " + quoted(texts[0]) + " would be saved as " +
                       quoted(texts[1]);
        }
        // Steps through both maps in key order like a merge: the smaller key is missing on the
        // other side, and equal keys are compared. With Angle and Type in the file and only Type
        // saved, Angle must pass absenceMeans, then the two Type values meet.
        auto r = read.begin();
        auto s = saved.begin();
        while (r != read.end() || s != saved.end()) {
            // Each end test comes before the key is read, because an end iterator must not be
            // dereferenced.
            if (s == saved.end() || (r != read.end() && r->first < s->first)) {
                if (!absenceMeans(r->first, r->second, object))
                    return where + ": property " + shown(r->first) + " " + quoted(r->second) + " is not kept";
                ++r;
            } else if (r == read.end() || s->first < r->first) {
                // The same rule the other way round: an added key is accepted when it only spells
                // out what its absence meant.
                if (!absenceMeans(s->first, s->second, object))
                    return where + ": a save adds property " + shown(s->first) + " " + quoted(s->second);
                ++s;
            } else {
                if (!sameForKey(r->first, r->second, s->second, object))
                    return where + ": property " + shown(r->first) + " " + quoted(r->second) +
                           " would be saved as " + quoted(s->second);
                ++r;
                ++s;
            }
        }
        return std::string();
    }

    const std::vector<LevelFileComparison::WrittenObject>& mObjects;
    const std::optional<Torvane::Vector2>& mRoom;
    const LevelFileComparison::CellPosition& mCellPosition;
};

} // namespace

// The arguments are taken by value and moved in, so the comparison owns its data and can serve
// several calls of firstDifference.
LevelFileComparison::LevelFileComparison(std::vector<WrittenObject> objects, std::optional<Torvane::Vector2> room,
                                         CellPosition cellPosition)
    : mObjects(std::move(objects)), mRoom(std::move(room)), mCellPosition(std::move(cellPosition))
{
}

std::string LevelFileComparison::firstDifference(const std::string& original, const std::string& written) const
{
    // Each document is owned here, and the walk returns a string that holds no pointer into them,
    // so both can be freed when the function ends.
    Doc read(Torvane::XML::readDocMemory(original.data(), original.size(), "level file as read"));
    if (!read)
        return "the level file: not readable as XML";
    // A failure on this side has its own message, since it concerns the save and not the file that
    // was opened.
    Doc saved(Torvane::XML::readDocMemory(written.data(), written.size(), "level file as a save writes it"));
    if (!saved)
        return "the level file: a save would not write readable XML";
    return Walk(mObjects, mRoom, mCellPosition).run(read.get(), saved.get());
}

bool LevelFileComparison::sameValue(const std::string& a, const std::string& b)
{
    // The only way for words to match, and the quick way for everything else.
    if (a == b)
        return true;
    std::vector<std::string> tokensA;
    std::vector<std::string> tokensB;
    std::string gapsA;
    std::string gapsB;
    split(a, tokensA, gapsA);
    split(b, tokensB, gapsB);
    // Blank texts have no tokens and match only their exact copy. The gaps must agree too: "1, 2"
    // equals "1,2", but "1 2" does not.
    if (tokensA.empty() || tokensA.size() != tokensB.size() || gapsA != gapsB)
        return false;
    for (size_t i = 0; i < tokensA.size(); ++i)
        if (!sameNumber(tokensA[i], tokensB[i]))
            return false;
    return true;
}

} // namespace Rururuvo
