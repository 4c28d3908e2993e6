#include "Screens/Menus/LocalisedImage.h"

#include "Text/TextManager.h"

namespace Rururuvo {

const char* const kLocalisedTextureKey = "loc_texture";

std::string localisedImagePath(const std::string& path)
{
    const std::string iso = Torvane::TextManager::getISOCodeForCurrentLanguage();
    if (iso == Torvane::TextManager::getISOCodeForLanguage(Torvane::LANGUAGE_ENGLISH_NTSC))
        return std::string();
    // Only a dot of the file name itself starts an extension.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "-" + iso;
    return path.substr(0, dot) + "-" + iso + path.substr(dot);
}

} // namespace Rururuvo
