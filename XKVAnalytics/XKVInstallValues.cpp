#include "XKVInstallValues.h"

#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Network/ServiceSettings.h"

#include <openssl/rand.h>

#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

const char kFileName[] = "analytics_install.plist";

std::map<std::string, std::string>& cache()
{
    static std::map<std::string, std::string> values;
    return values;
}

std::string randomHex(size_t byteCount, bool upperCase)
{
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return std::string();
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

std::string XKVInstallValues::value(const std::string& name, size_t byteCount, bool upperCase)
{
    const auto cached = cache().find(name);
    if (cached != cache().end())
        return cached->second;
    const std::string folder = Torvane::ServiceSettings::userFolder();
    const std::string path = folder + "/" + kFileName;
    Torvane::PropertyListValue stored = Torvane::PropertyListValue::makeDictionary();
    if (!folder.empty() && fileExists(path)) {
        auto read = Torvane::PropertyListReader::readFile(path, 64 * 1024);
        if (read && read->isDictionary())
            stored = std::move(*read);
    }
    const Torvane::PropertyListValue* kept = stored.find(name);
    if (kept && kept->isString() && kept->text().size() == byteCount * 2) {
        cache()[name] = kept->text();
        return kept->text();
    }
    const std::string made = randomHex(byteCount, upperCase);
    if (made.empty())
        return made;
    stored.set(name, made);
    if (!folder.empty())
        Torvane::PropertyListWriter::writeFile(path, stored);
    cache()[name] = made;
    return made;
}

void XKVInstallValues::reset()
{
    cache().clear();
}
