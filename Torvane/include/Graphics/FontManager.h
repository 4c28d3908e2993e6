#pragma once

#include <map>
#include <string>

namespace Torvane {

class BitmapFont;

// The process-wide registry of bitmap fonts by name. Owns its fonts; a font
// object, once handed out, lives as long as the registry.
class FontManager {
public:
    static FontManager* getInstancePtr();

    // Prefix put before every page file name ("/Fonts/" in the game).
    std::string mTextureFolder;

    // Null for an unknown name.
    BitmapFont* getFont(std::string name);
    // Loads a font and its pages under the name; a name seen before reloads
    // into the font object it had. Content-tree loads have finished when this
    // returns.
    void addFont(std::string name, std::string path);
    // Every name is forgotten (getFont answers null); the fonts stay as they
    // are until a font of the same name is added again.
    void removeAllFonts();

private:
    FontManager() = default;
    ~FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    std::map<std::string, BitmapFont*> mFonts;
    // Forgotten fonts by name, kept so pointers held elsewhere stay valid.
    std::map<std::string, BitmapFont*> mRetiredFonts;
};

} // namespace Torvane
