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
    BitmapFont* font = new BitmapFont();
    BitmapFont*& slot = mFonts[name];
    delete slot;
    slot = font;
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<FontManager>>(new MemberCallback<FontManager>(this, &FontManager::_fontLoaded)));
    font->load(path, loaded);
}

void FontManager::removeAllFonts()
{
    for (auto& entry : mFonts)
        delete entry.second;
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
