#include "IO/XML/PropertyListWriter.h"

#include "Utilities/Base64.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

namespace Torvane {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[at], or 0 when it is
// ill-formed; bad then counts the bytes that form its maximal prefix, which
// one replacement character stands for.
size_t sequenceLength(const std::string& text, size_t at, size_t& bad)
{
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned next = byte(at + i);
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) {
            bad = i;
            return 0;
        }
    }
    return length;
}

// The text as XML can carry it: well-formed UTF-8 without the control
// characters the reader refuses. Anything else becomes U+FFFD, so one bad
// byte costs that byte and not the whole file.
std::string escaped(const std::string& text, size_t& changedValues)
{
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            size_t bad = 0;
            const size_t length = sequenceLength(text, at, bad);
            // U+FFFE and U+FFFF are well-formed but no XML character.
            const bool nonCharacter = length == 3 && u == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
                                      static_cast<unsigned char>(text[at + 2]) >= 0xBE;
            if (length == 0 || nonCharacter) {
                out += kReplacement;
                changed = true;
                at += length == 0 ? bad : length;
            } else {
                out.append(text, at, length);
                at += length;
            }
            continue;
        }
        ++at;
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

std::string realText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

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
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = write(root);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        if (!file) {
            Logger::printf("PropertyList", Logger::SEVERITY_ERROR, "ERROR! property list %s cannot be written\n",
                           path.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Logger::printf("PropertyList", Logger::SEVERITY_ERROR, "ERROR! property list %s cannot be replaced\n",
                       path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Torvane
