/*
 * Turns a PropertyListValue tree into XML text and saves it by replacing the target file.
 * writeValue appends each value to one string, calling itself for containers, while escaped cleans
 * the text and a shared counter records how many texts had to be altered. write adds the header
 * and logs that count once. writeFile stores the result in a temporary file beside the target and
 * renames it over the target, so a failed save leaves the old file as it was.
 */
#include "IO/XML/PropertyListWriter.h"

#include "IO/SaveTemporary.h"
#include "Utilities/Base64.h"
#include "Utilities/Logger.h"
#include "Utilities/UTF8Helper.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

namespace Torvane {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The text as XML can carry it: well-formed UTF-8 without the control
// characters the reader refuses. Anything else becomes U+FFFD, so one bad
// byte costs that byte and not the whole file.
std::string escaped(const std::string& text, size_t& changedValues)
{
    std::string out;
    out.reserve(text.size());
    // Counted per text, not per character: a string with three bad bytes raises changedValues by
    // one.
    bool changed = false;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Multi-byte characters are copied whole or replaced whole. The loop moves on by
            // character.length for invalid input too, so it depends on that length never being
            // zero.
            const UTF8Helper::Character character = UTF8Helper::readCharacter(text, at);
            // U+FFFE and U+FFFF are well-formed but no XML character.
            if (!character.valid || character.code == 0xFFFEu || character.code == 0xFFFFu) {
                out += kReplacement;
                changed = true;
            } else {
                out.append(text, at, character.length);
            }
            at += character.length;
            continue;
        }
        ++at;
        // The markup characters are escaped so that they cannot end the element or start a new
        // one; this does not count as a change, since a parser restores them.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A raw carriage return would come back as a line feed.
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n': out += c; break;
        default:
            // XML 1.0 does not allow the other control characters even as references, so they are
            // replaced: "a", byte 1, "b" becomes "a", U+FFFD, "b".
            if (u < 0x20) {
                out += kReplacement;
                changed = true;
            } else {
                out += c;
            }
        }
    }
    if (changed)
        ++changedValues;
    return out;
}

// 17 significant digits are enough to read back the same double: 0.1 is written as
// 0.10000000000000001. The classic locale keeps the decimal point and prevents digit grouping. A
// whole number such as 3.0 comes out as "3", and the real tag keeps its type.
std::string realText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

// depth only sets the number of leading tabs. Text sits directly between its tags, because the
// reader would keep any added white space as part of a string.
void writeValue(std::string& out, const PropertyListValue& value, int depth, size_t& changed)
{
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (value.type()) {
    case PropertyListValue::Type::String:
        out += indent + "<string>" + escaped(value.text(), changed) + "</string>\n";
        break;
    case PropertyListValue::Type::Integer:
        out += indent + "<integer>" + std::to_string(value.integer()) + "</integer>\n";
        break;
    case PropertyListValue::Type::Real:
        out += indent + "<real>" + realText(value.real()) + "</real>\n";
        break;
    case PropertyListValue::Type::Boolean:
        out += indent + (value.boolean() ? "<true/>\n" : "<false/>\n");
        break;
    case PropertyListValue::Type::Date:
        out += indent + "<date>" + escaped(value.text(), changed) + "</date>\n";
        break;
    case PropertyListValue::Type::Data:
        // Base64 output needs no escaping, as its alphabet has no XML markup characters.
        out += indent + "<data>" + Base64::encode(value.bytes()) + "</data>\n";
        break;
    case PropertyListValue::Type::Array:
        out += indent + "<array>\n";
        for (const PropertyListValue& element : value.array())
            writeValue(out, element, depth + 1, changed);
        out += indent + "</array>\n";
        break;
    case PropertyListValue::Type::Dictionary:
        out += indent + "<dict>\n";
        for (const auto& entry : value.dictionary()) {
            // A key and its value are written as neighbours, in stored order, which is the
            // alternation the reader expects. Keys are escaped and counted like other texts.
            out += indent + "\t<key>" + escaped(entry.first, changed) + "</key>\n";
            writeValue(out, entry.second, depth + 1, changed);
        }
        out += indent + "</dict>\n";
        break;
    }
}

} // namespace

std::string PropertyListWriter::write(const PropertyListValue& root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n";
    // Collected across the whole tree so that a file with many bad texts gives one warning instead
    // of one for each.
    size_t changed = 0;
    writeValue(out, root, 0, changed);
    out += "</plist>\n";
    if (changed > 0)
        Logger::printf("PropertyList", Logger::SEVERITY_WARN,
                       "WARNING! %zu property-list texts held control characters or bytes that are not UTF-8: "
                       "written with U+FFFD in their place\n",
                       changed);
    return out;
}

bool PropertyListWriter::writeFile(const std::string& path, const PropertyListValue& root)
{
    // The rename replaces whatever is at the name (a link included) and never
    // writes into what it leads to.
    std::string reason;
    // An empty result means writeBeside has already removed its file, so only the message is left
    // to do.
    const std::string temporary = SaveTemporary::writeBeside(path, write(root), reason);
    if (temporary.empty()) {
        Logger::printf("PropertyList", Logger::SEVERITY_ERROR, "ERROR! property list %s cannot be written: %s\n",
                       path.c_str(), reason.c_str());
        return false;
    }
    // The temporary is complete and synced by now, so the target name goes from the old content
    // straight to the new. If the rename fails, the temporary still exists and has to be removed
    // here.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Logger::printf("PropertyList", Logger::SEVERITY_ERROR, "ERROR! property list %s cannot be replaced\n",
                       path.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Torvane
