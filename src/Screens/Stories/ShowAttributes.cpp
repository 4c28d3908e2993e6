/*
 * Reads and checks the attributes of one script entry, so that a bad number is logged and refused
 * before it reaches the show. The plain readers number and vector pass through the bounded ones,
 * and each refusal ends in _refuse, which writes the log line and supplies the result. The
 * caller's value is written as the last step, after the checks have passed.
 */
#include "Screens/Stories/ShowAttributes.h"

#include "Interactive/ContentNumbers.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Rururuvo {

namespace {

const char* const kChannel = "PuppetShow";

} // namespace

// Node, entry name and file name are borrowed, not copied: mFile is a reference, so the string
// passed in must outlive this object.
ShowAttributes::ShowAttributes(xmlNode* node, const char* entry, const std::string& file)
    : mNode(node), mEntry(entry), mFile(file)
{
}

bool ShowAttributes::has(const char* name) const
{
    std::string ignored;
    return Torvane::XML::readAttribute(mNode, name, ignored);
}

std::string ShowAttributes::text(const char* name) const
{
    std::string value;
    Torvane::XML::readAttribute(mNode, name, value);
    return value;
}

bool ShowAttributes::require(const char* name) const
{
    if (has(name))
        return true;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: %s without \"%s\" skipped\n",
                            mFile.c_str(), mEntry, name);
    return false;
}

ShowAttributes::Reading ShowAttributes::number(const char* name, float& value) const
{
    // Each finite number is greater than minus infinity, so with this bound only the range check
    // can refuse.
    return numberAbove(name, -std::numeric_limits<float>::infinity(), value);
}

ShowAttributes::Reading ShowAttributes::vector(const char* name, Torvane::Vector2& value) const
{
    return vectorAbove(name, -std::numeric_limits<float>::infinity(), value);
}

ShowAttributes::Reading ShowAttributes::numberAbove(const char* name, float above, float& value) const
{
    std::string words;
    if (!Torvane::XML::readAttribute(mNode, name, words))
        return ABSENT;
    float read = 0.0f;
    Torvane::NumberText::scanFloats(words.c_str(), &read, 1);
    if (!ContentNumbers::isUsable(read))
        return _refuse(name, words, "is out of range");
    // The bound itself is refused: with `above` at 0, "0.5" is read and "0" is too small, as is
    // unreadable text, which counts as 0.
    if (!(read > above))
        return _refuse(name, words, "is too small");
    value = read;
    return READ;
}

ShowAttributes::Reading ShowAttributes::vectorAbove(const char* name, float above, Torvane::Vector2& value) const
{
    std::string words;
    if (!Torvane::XML::readAttribute(mNode, name, words))
        return ABSENT;
    // Both slots start at 0, so a component that the scan leaves unwritten counts as 0.
    float xy[2] = {0.0f, 0.0f};
    Torvane::NumberText::scanFloats(words.c_str(), xy, 2);
    const Torvane::Vector2 read(xy[0], xy[1]);
    if (!ContentNumbers::isUsable(read))
        return _refuse(name, words, "is out of range");
    if (!(read.x > above && read.y > above))
        return _refuse(name, words, "is too small");
    value = read;
    return READ;
}

ShowAttributes::Reading ShowAttributes::integer(const char* name, int& value) const
{
    std::string words;
    if (!Torvane::XML::readAttribute(mNode, name, words))
        return ABSENT;
    int32_t read = 0;
    Torvane::NumberText::scanInts(words.c_str(), &read, 1);
    // Widened to 64 bits before abs, because the magnitude of -2147483648 does not fit in 32 bits.
    // A value exactly at the limit passes.
    if (std::abs(static_cast<int64_t>(read)) > static_cast<int64_t>(ContentNumbers::LIMIT))
        return _refuse(name, words, "is out of range");
    value = read;
    return READ;
}

// For rules that the caller checks itself after a successful read. The text is read again for the
// log; a value already handed out is not taken back.
ShowAttributes::Reading ShowAttributes::refuse(const char* name, const char* rule) const
{
    return _refuse(name, text(name), rule);
}

ShowAttributes::Reading ShowAttributes::_refuse(const char* name, const std::string& words, const char* rule) const
{
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: %s \"%s\" value \"%s\" %s; refused\n",
                            mFile.c_str(), mEntry, name, words.c_str(), rule);
    return REFUSED;
}

} // namespace Rururuvo
