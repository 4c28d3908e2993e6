#include "Graphics/FontManager.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"

namespace Torvane {

FontManager* FontManager::getInstancePtr()
{
    static FontManager* instance = new FontManager();
    return instance;
}

BitmapFont* FontManager::getFont(std::string name)
{
    const auto found = mFonts.find(name);
    return found != mFonts.end() ? found->second : nullptr;
}

void FontManager::addFont(std::string name, std::string path)
{
    // Widgets keep the pointer they were given: a name that was known before
    // is reloaded into the same object, never replaced by a new one.
    BitmapFont*& slot = mFonts[name];
    if (!slot) {
        const auto retired = mRetiredFonts.find(name);
        if (retired != mRetiredFonts.end()) {
            slot = retired->second;
            mRetiredFonts.erase(retired);
        } else {
            slot = new BitmapFont();
        }
    }
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<FontManager>>(new MemberCallback<FontManager>(this, &FontManager::_fontLoaded)));
    slot->load(path, loaded);
}

void FontManager::removeAllFonts()
{
    // Kept rather than destroyed, for the same reason: a widget still on
    // screen across a change of language draws with the font it had instead
    // of freed memory, and so does every label when the next font of that
    // name cannot be read.
    for (auto& entry : mFonts)
        mRetiredFonts[entry.first] = entry.second;
    mFonts.clear();
}

void FontManager::_fontLoaded(void* data)
{
    BitmapFont* font = static_cast<BitmapFont::LoadedCallbackParameters*>(data)->font;
    for (const std::string& file : font->getPageFiles()) {
        if (file.empty()) {
            // Keeps the page numbering of later pages; glyphs of this page draw nothing.
            Logger::printf("Torvane", Logger::SEVERITY_ERROR, "BitmapFont %s: a page has no file name\n",
                           font->getFaceName().c_str());
            font->addPageTexture(SharedPtr<Texture>());
            continue;
        }
        const std::string path = mTextureFolder + file;
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "BitmapFont texture Filename: [%s]\n", path.c_str());
        font->addPageTexture(TextureManager::getManager()->getTexture(path, SharedPtr<Callback>(),
                                                                      FileManager::PP_PLATFORM_TAGS_FIRST, false));
    }
}

} // namespace Torvane
