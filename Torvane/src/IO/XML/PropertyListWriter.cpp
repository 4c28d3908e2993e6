#include "IO/XML/PropertyListWriter.h"

#include "Utilities/Base64.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

namespace Torvane {

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A raw carriage return would come back as a line feed.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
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

void writeValue(std::string& out, const PropertyListValue& value, int depth)
{
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (value.type()) {
    case PropertyListValue::Type::String:
        out += indent + "<string>" + escaped(value.text()) + "</string>\n";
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
        out += indent + "<date>" + escaped(value.text()) + "</date>\n";
        break;
    case PropertyListValue::Type::Data:
        out += indent + "<data>" + Base64::encode(value.bytes()) + "</data>\n";
        break;
    case PropertyListValue::Type::Array:
        out += indent + "<array>\n";
        for (const PropertyListValue& element : value.array())
            writeValue(out, element, depth + 1);
        out += indent + "</array>\n";
        break;
    case PropertyListValue::Type::Dictionary:
        out += indent + "<dict>\n";
        for (const auto& entry : value.dictionary()) {
            out += indent + "\t<key>" + escaped(entry.first) + "</key>\n";
            writeValue(out, entry.second, depth + 1);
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
    writeValue(out, root, 0);
    out += "</plist>\n";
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
