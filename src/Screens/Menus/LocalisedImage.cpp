/*
 * Derives the file names of language-specific pictures and puts such a picture on a label once it
 * is known to exist. The path functions only build names, with an empty string meaning that the
 * laid-out picture stays. Existence is checked elsewhere, and showFoundLocalisedImage handles the
 * answer, leaving the label untouched if the file is missing.
 */
#include "Screens/Menus/LocalisedImage.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"

namespace Rururuvo {

const char* const kLocalisedTextureKey = "loc_texture";

namespace {

// Only a dot of the file name itself starts an extension.
std::string withSuffix(const std::string& path, const std::string& suffix)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "v1.2/A" with "-fr" becomes "v1.2/A-fr",
    // not a split folder name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

} // namespace

std::string localisedImagePath(const std::string& path)
{
    const std::string iso = Torvane::TextManager::getISOCodeForCurrentLanguage();
    if (iso == Torvane::TextManager::getISOCodeForLanguage(Torvane::LANGUAGE_ENGLISH_NTSC))
        return std::string();
    return withSuffix(path, "-" + iso);
}

std::string advertLanguageCode()
{
    const std::string iso = Torvane::TextManager::getISOCodeForCurrentLanguage();
    return iso == "es-sp" ? "es" : iso;
}

std::string advertImagePath(const std::string& path)
{
    const std::string code = advertLanguageCode();
    if (code == "en" || code == "nl")
        return std::string();
    return withSuffix(path, "_" + code);
}

void showFoundLocalisedImage(void* fileExistsResult, Torvane::WidgetManager& widgets, int labelId)
{
    const auto* answer = static_cast<const Torvane::FileManager::FileExistsCallbackParameters*>(fileExistsResult);
    // The key tells this check's answer apart from those of other existence checks; without it the
    // answer is ignored.
    if (!answer->exists || !answer->userData || !answer->userData->keyExists(kLocalisedTextureKey))
        return;
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(labelId)))
        label->setBGTexture(Torvane::TextureManager::getManager()->getTexture(
            answer->path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST,
            false));
}

} // namespace Rururuvo
