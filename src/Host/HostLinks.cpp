/*
 * Reads a comma-separated table of named web addresses and looks them up by name. load() replaces
 * the whole table and keeps a line only if it has a name and an address that isWebAddress()
 * accepts, so addressFor() answers without checking again.
 */
#include "Host/HostLinks.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <cctype>
#include <memory>
#include <sstream>

using Torvane::Logger;

namespace Rururuvo {

const char* const HostLinks::TIE_IN_VIDEO = "TieInVideo";

namespace {

// A links table is a few dozen lines; anything far larger is not one.
const unsigned long kMaxLinksFileBytes = 256ul * 1024ul;

// '\r' is in the set because getline leaves it at the end of lines from CRLF files.
std::string _trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool _startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

bool HostLinks::load(const std::string& path)
{
    // Cleared before reading, so a failed load leaves an empty table rather than the old one.
    mAddresses.clear();
    // Through the regular-file check: a FIFO would block start-up and a
    // device such as /dev/zero would never end.
    char* bytes = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read =
        Torvane::FileHelper::readRegularFile(path, kMaxLinksFileBytes, bytes, length);
    if (read != Torvane::FileHelper::RR_OK) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Links: %s could not be read: %s\n", path.c_str(),
                       Torvane::FileHelper::describe(read));
        return false;
    }
    // Frees the buffer on return; the stream below reads from its own copy.
    const std::unique_ptr<char[]> owned(bytes);
    std::istringstream file(std::string(bytes, length));
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::string content = _trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        // The first comma splits the line, so later commas stay in the address. Without a comma
        // the address is empty and the line is refused below.
        const size_t comma = content.find(',');
        const std::string name = comma == std::string::npos ? content : _trimmed(content.substr(0, comma));
        // Blank and comment lines count too, so a heading is recognised only on the very first
        // line.
        if (lineNumber == 1 && name == "Name")
            continue;
        const std::string address = comma == std::string::npos ? "" : _trimmed(content.substr(comma + 1));
        if (name.empty() || !isWebAddress(address)) {
            Logger::printf("QLH", Logger::SEVERITY_ERROR, "Links: %s line %d refused\n", path.c_str(), lineNumber);
            continue;
        }
        // A repeated name keeps its last accepted address.
        mAddresses[name] = address;
    }
    return true;
}

std::string HostLinks::addressFor(const std::string& name) const
{
    auto found = mAddresses.find(name);
    return found == mAddresses.end() ? "" : found->second;
}

bool HostLinks::isWebAddress(const std::string& address)
{
    size_t hostStart = 0;
    if (_startsWithIgnoringCase(address, "https://"))
        hostStart = 8;
    else if (_startsWithIgnoringCase(address, "http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= address.size() || address[hostStart] == '/')
        return false;
    for (char c : address) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Refuses spaces and control characters anywhere; bytes above 0x7f pass.
        if (byte <= 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

} // namespace Rururuvo
