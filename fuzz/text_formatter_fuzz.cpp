// Feeds arbitrary bytes as a translated text to the game's formatter, with
// arguments that themselves hold placeholders.
#include "Game/TextFormatter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string result = Rururuvo::TextFormatter::format(text, {42, "%s%d%%", std::string(text)});
    // Only placeholders grow the text, each by at most one argument.
    if (result.size() > text.size() * (text.size() + 8) + 16)
        __builtin_trap();
    return 0;
}
