/*
 * Looks a value up in the process cache, then in the property list in the user folder, and makes
 * it from random bytes if neither has it. A new value is added to the dictionary just read and the
 * whole is written back, so entries under other names survive.
 */
#include "XKVInstallValues.h"

#include "IO/FileHelper.h"
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

#include <openssl/rand.h>

#include <map>
#include <vector>

namespace {

constexpr unsigned long kMaxFileBytes = 64 * 1024;

std::map<std::string, std::string>& cache()
{
    static std::map<std::string, std::string> values;
    return values;
}

// Each byte gives two digits, high half first: 0xA7 becomes "A7" or "a7". An empty text means the
// random source failed.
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

} // namespace

std::string XKVInstallValues::value(const std::string& name, size_t byteCount, bool upperCase)
{
    // A hit is returned as it is, whatever length and case this call asks for.
    const auto cached = cache().find(name);
    if (cached != cache().end())
        return cached->second;
    const std::string folder = Torvane::ServiceSettings::userFolder();
    const std::string path = folder + "/" + kFileName;
    Torvane::PropertyListValue stored = Torvane::PropertyListValue::makeDictionary();
    if (!folder.empty()) {
        // Through the regular-file and size checks: a FIFO there would block
        // the start, a link to a device would be read without end.
        char* bytes = nullptr;
        unsigned long length = 0;
        const auto read = Torvane::FileHelper::readRegularFile(path, kMaxFileBytes, bytes, length);
        if (read == Torvane::FileHelper::RR_OK) {
            auto parsed = Torvane::PropertyListReader::parse(bytes, length, path, kMaxFileBytes);
            if (parsed && parsed->isDictionary())
                stored = std::move(*parsed);
        } else if (read != Torvane::FileHelper::RR_MISSING) {
            Torvane::Logger::printf("XKVAnalytics", Torvane::Logger::SEVERITY_ERROR, "%s is %s: made anew\n",
                                    path.c_str(), Torvane::FileHelper::describe(read));
        }
        delete[] bytes;
    }
    const Torvane::PropertyListValue* kept = stored.find(name);
    // The length must fit, so 6 bytes need 12 characters; a text of another length is replaced by
    // a new value.
    if (kept && kept->isString() && kept->text().size() == byteCount * 2) {
        cache()[name] = kept->text();
        return kept->text();
    }
    const std::string made = randomHex(byteCount, upperCase);
    // A failure is not cached, so the next call tries again.
    if (made.empty())
        return made;
    stored.set(name, made);
    if (!folder.empty())
        Torvane::PropertyListWriter::writeFile(path, stored);
    // Kept even if the file could not be written, so the value holds for this process.
    cache()[name] = made;
    return made;
}

// Leaves the file alone, so a stored value is read back unchanged.
void XKVInstallValues::reset()
{
    cache().clear();
}
