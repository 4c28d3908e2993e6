#include "Utilities/UTF8Helper.h"

#include "Utilities/Assert.h"

namespace Torvane {

int UTF8Helper::getNumCodeBytes(unsigned int firstByte)
{
    const unsigned int byte = firstByte & 0xFFu;
    if ((byte & 0x80u) == 0)
        return 1;
    if ((byte & 0xE0u) == 0xC0u)
        return 2;
    if ((byte & 0xF0u) == 0xE0u)
        return 3;
    if ((byte & 0xF8u) == 0xF0u)
        return 4;
    return 0;
}

unsigned int UTF8Helper::decimalForUTF8Bytes(const unsigned char* bytes, int count)
{
    static const unsigned int kLeadMask[] = {0, 0xFFu, 0x1Fu, 0x0Fu, 0x07u};
    if (count < 1 || count > 4 || !bytes)
        return 0;
    unsigned int code = bytes[0] & kLeadMask[count];
    for (int i = 1; i < count; ++i)
        code = (code << 6) | (bytes[i] & 0x3Fu);
    return code;
}

unsigned int UTF8Helper::decodeAt(const std::string& text, size_t& index)
{
    TORVANE_ASSERT("Torvane/src/Utilities/UTF8Helper", index < text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data()) + index;
    const int count = getNumCodeBytes(bytes[0]);
    if (count < 2)
        return bytes[0];
    const size_t available = text.size() - index;
    if (static_cast<size_t>(count) > available) {
        index = text.size() - 1;
        return 0xFFFDu;
    }
    index += static_cast<size_t>(count) - 1;
    return decimalForUTF8Bytes(bytes, count);
}

} // namespace Torvane
