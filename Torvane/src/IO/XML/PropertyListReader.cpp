/*
 * Reads XML property lists into PropertyListValue trees, refusing a whole document at its first
 * fault. readFile checks the size and loads the bytes, parse has libxml2 build a document and
 * checks its plist root, and Parser then walks the nodes, with value and dictionary calling each
 * other for nested content. Each refusal is logged and ends in an empty optional, so a partly
 * built tree never reaches the caller.
 */
#include "IO/XML/PropertyListReader.h"

#include "IO/XML/XML.h"
#include "Utilities/Base64.h"
#include "Utilities/Logger.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Torvane {

namespace {

// Downloaded property lists are parsed on worker threads; libxml2 sets up its
// global state on first use and must do so on the main thread, before any
// worker starts (else the state it makes on the worker is never freed).
const struct ParserInitialisedAtStart {
    ParserInitialisedAtStart() { xmlInitParser(); }
} sParserInitialisedAtStart;

const char kChannel[] = "PropertyList";

bool isElement(const xmlNode* node)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

bool nameIs(const xmlNode* node, const char* name)
{
    return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Returns node itself if it is an element, so callers pass node->next to move on. White space,
// comments and stray text between elements are passed over.
const xmlNode* nextElement(const xmlNode* node)
{
    while (node != nullptr && !isElement(node))
        node = node->next;
    return node;
}

// Only literal text: entity references are never expanded here.
std::string textOf(const xmlNode* element)
{
    std::string text;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    return text;
}

// Strips white space at both ends only; text made of nothing else gives an empty string, which the
// number parsers then refuse.
std::string trimmed(const std::string& text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Keeps a reference to the source name for its log lines, so that string must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& source) : mSource(source) {}

    // Converts one element by its tag name. On false, out may already hold part of a container and
    // must be discarded, as parse does.
    bool value(const xmlNode* node, int depth, PropertyListValue& out)
    {
        // The limit bounds the recursion, and with it the stack a deeply nested document can use.
        // The top value has depth 0, so a value at exactly kMaxDepth is still accepted.
        if (depth > PropertyListReader::kMaxDepth)
            return fail("nested too deeply");
        if (nameIs(node, "dict"))
            return dictionary(node, depth, out);
        if (nameIs(node, "array")) {
            out = PropertyListValue::makeArray();
            for (const xmlNode* child = nextElement(node->children); child; child = nextElement(child->next)) {
                PropertyListValue element;
                // One bad element refuses the whole array; nothing is skipped, so the positions of
                // the others never shift.
                if (!value(child, depth + 1, element))
                    return false;
                out.array().push_back(std::move(element));
            }
            return true;
        }
        if (nameIs(node, "string")) {
            // Strings keep their white space, since it may be part of the value; numbers and dates
            // are trimmed because line breaks around them are only layout.
            out = PropertyListValue(textOf(node));
            return true;
        }
        if (nameIs(node, "integer"))
            return integer(trimmed(textOf(node)), out);
        if (nameIs(node, "real"))
            return real(trimmed(textOf(node)), out);
        if (nameIs(node, "true") || nameIs(node, "false")) {
            out = PropertyListValue(nameIs(node, "true"));
            return true;
        }
        if (nameIs(node, "date")) {
            // The date is kept as text and its format is not checked here.
            out = PropertyListValue::makeDate(trimmed(textOf(node)));
            return true;
        }
        if (nameIs(node, "data")) {
            // decode gives an empty result for bad input, which is told apart from a data element
            // that is validly empty.
            auto bytes = Base64::decode(textOf(node));
            if (!bytes)
                return fail("a data element is not Base64");
            out = PropertyListValue(std::move(*bytes));
            return true;
        }
        return fail("an unknown element");
    }

    // Returns false so that a caller can log and refuse in a single return statement.
    bool fail(const char* reason)
    {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! property list %s refused: %s\n", mSource.c_str(),
                       reason);
        return false;
    }

private:
    // Keys and values are sibling elements that must alternate. For key a, integer 1, key b, true,
    // the loop sees a, takes 1 as its item, then goes on to b.
    bool dictionary(const xmlNode* node, int depth, PropertyListValue& out)
    {
        out = PropertyListValue::makeDictionary();
        for (const xmlNode* key = nextElement(node->children); key; key = nextElement(key->next)) {
            if (!nameIs(key, "key"))
                return fail("a dictionary entry without a key");
            // If a value was left out and another key follows, that key is taken as the item and
            // value refuses it as an unknown element.
            const xmlNode* item = nextElement(key->next);
            if (item == nullptr)
                return fail("a key without a value");
            const std::string name = textOf(key);
            // Checked before the value is parsed, because set would silently replace the first
            // value.
            if (out.find(name) != nullptr)
                return fail("a key appears twice");
            PropertyListValue element;
            if (!value(item, depth + 1, element))
                return false;
            out.set(name, std::move(element));
            // Moves past the value, so the loop step lands on the next key and not on the item
            // just read.
            key = item;
        }
        return true;
    }

    bool integer(const std::string& text, PropertyListValue& out)
    {
        int64_t parsed = 0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars does not accept a leading plus, so "+5" is parsed from the 5. A lone "+"
        // leaves nothing and is refused below.
        if (begin != end && *begin == '+')
            ++begin;
        const auto result = std::from_chars(begin, end, parsed);
        // result.ptr must reach the end, or "12abc" would pass as 12. A number beyond 64 bits sets
        // result.ec and is refused instead of wrapping.
        if (begin == end || result.ec != std::errc() || result.ptr != end)
            return fail("an integer is not a 64-bit decimal");
        out = PropertyListValue(parsed);
        return true;
    }

    bool real(const std::string& text, PropertyListValue& out)
    {
        double parsed = 0.0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars ignores the locale, so the decimal separator is a point whatever the user's
        // settings are.
        const auto result = std::from_chars(begin, end, parsed);
        if (begin == end || result.ec != std::errc() || result.ptr != end)
            return fail("a real is not a number");
        out = PropertyListValue(parsed);
        return true;
    }

    const std::string& mSource;
};

} // namespace

std::optional<PropertyListValue> PropertyListReader::parse(const char* bytes, size_t length,
                                                           const std::string& sourceName, size_t maxBytes)
{
    Parser parser(sourceName);
    if (bytes == nullptr || length == 0) {
        parser.fail("empty");
        return std::nullopt;
    }
    // Refused before libxml2 sees it, so an oversized input costs no parsing.
    if (length > maxBytes) {
        parser.fail("larger than its cap");
        return std::nullopt;
    }
    // readDocMemory logs its own failures, so a null document is passed on without a second
    // message.
    xmlDoc* doc = XML::readDocMemory(bytes, length, sourceName);
    if (doc == nullptr)
        return std::nullopt;
    std::optional<PropertyListValue> result;
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr || !nameIs(root, "plist")) {
        parser.fail("its root is not plist");
    } else {
        const xmlNode* top = nextElement(root->children);
        PropertyListValue value;
        // Both an empty plist and one with two values are refused; comments around the value do
        // not count.
        if (top == nullptr || nextElement(top->next) != nullptr)
            parser.fail("plist must hold exactly one value");
        else if (parser.value(top, 0, value))
            result = std::move(value);
    }
    // Every path after a successful read comes through here, so the document is freed once. The
    // result holds its own copies of the text.
    xmlFreeDoc(doc);
    return result;
}

std::optional<PropertyListValue> PropertyListReader::readFile(const std::string& path, size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! property list %s cannot be opened\n", path.c_str());
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 if the seek failed, and the test below refuses that as well. Checking the
    // size first keeps a huge file from being loaded.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! property list %s refused: larger than its cap\n",
                       path.c_str());
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // parse applies the cap again to the bytes actually read, which matters if the file grew after
    // it was measured.
    return parse(bytes.data(), bytes.size(), path, maxBytes);
}

} // namespace Torvane
