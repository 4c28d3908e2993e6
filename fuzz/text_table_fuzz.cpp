// Text tables arrive with downloaded content: any bytes must parse without a
// crash, and whatever is stored must keep the table's own rules.
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Torvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_FATAL + 1;
    TextManager::reset();

    // The first byte picks the language filter, as the host's loads differ.
    std::vector<Language> filter;
    if (size > 0) {
        if (data[0] & 1)
            filter.push_back(static_cast<Language>((data[0] >> 1) % (LANGUAGE_UNKNOWN + 1)));
        ++data;
        --size;
    }
    TextManager::mLanguagesToLoad = filter;

    char* buffer = new char[size];
    if (size)
        std::memcpy(buffer, data, size);
    const PropertyList userData;
    FileManager::ReadFileCallbackParameters result{"/Script/fuzz.txt", buffer, size, "/Script/fuzz.txt",
                                                   "FUZZ", &userData};
    TextManager::loadedScriptFile(&result);

    for (const auto& table : TextManager::mDictionary) {
        for (const auto& entry : table.second) {
            const std::string& key = entry.first;
            const std::string& text = entry.second;
            if (!key.empty() && (key[0] == '\n' || key.find('\r') != std::string::npos))
                __builtin_trap();
            if (text.find('\t') != std::string::npos || text.find('\r') != std::string::npos)
                __builtin_trap();
            if (!key.empty() && TextManager::getString(key, table.first) != text)
                __builtin_trap();
        }
    }
    return 0;
}
