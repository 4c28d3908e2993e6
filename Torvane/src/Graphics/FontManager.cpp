#include "Graphics/FontManager.h"

#include "Graphics/BitmapFont.h"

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
    slot->load(path, SharedPtr<Callback>(), mTextureFolder);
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

} // namespace Torvane
