// Parses arbitrary bytes as an XML property list (what services.plist and
// the install values are read with), writes what it read and reads it back.
#include "IO/XML/PropertyListReader.h"
#include "IO/XML/PropertyListWriter.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = Torvane::PropertyListReader::parse(reinterpret_cast<const char*>(data), size, "fuzz");
    if (!value)
        return 0;
    const std::string text = Torvane::PropertyListWriter::write(*value);
    const auto again = Torvane::PropertyListReader::parse(text.data(), text.size(), "fuzz again", text.size() + 1);
    if (!again || Torvane::PropertyListWriter::write(*again) != text)
        std::abort(); // what we write we must read back unchanged
    return 0;
}
