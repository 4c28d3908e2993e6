/*
 * Maps a level image to its mystery side's path and a side's file back to its level, with the mark
 * from suffix() as the link both ways. isSide asks baseLevel, so the two cannot disagree about
 * what a side is.
 */
#include "Game/MysterySide.h"

namespace Rururuvo::MysterySide {

namespace {

// Level images end in a three-letter extension such as ".png".
constexpr size_t kExtensionLength = 4;

std::string withoutExtension(const std::string& file)
{
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    // A dot ahead of the last slash belongs to a folder: "/a.b/level" has no extension and comes
    // back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file;
    return file.substr(0, dot);
}

} // namespace

const std::string& levelName()
{
    static const std::string name = "???";
    return name;
}

const std::string& suffix()
{
    static const std::string mark = "__m";
    return mark;
}

std::string sideImage(const std::string& levelImage)
{
    std::string side = levelImage;
    if (side.size() > kExtensionLength)
        side.insert(side.size() - kExtensionLength, suffix());
    return side;
}

bool isSide(const std::string& levelFile)
{
    return !baseLevel(levelFile).empty();
}

std::string baseLevel(const std::string& sideFile)
{
    std::string file = withoutExtension(sideFile);
    const std::string& mark = suffix();
    // The mark by itself, "__m", leaves no level name and counts as no side.
    if (file.size() <= mark.size() || file.compare(file.size() - mark.size(), mark.size(), mark) != 0)
        return std::string();
    file.resize(file.size() - mark.size());
    // "/Levels/__m" names no level.
    if (file.empty() || file.back() == '/')
        return std::string();
    return file;
}

} // namespace Rururuvo::MysterySide
