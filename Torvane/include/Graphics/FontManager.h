#pragma once

#include <map>
#include <string>

namespace Torvane {

class BitmapFont;

// The process-wide registry of bitmap fonts by name. Owns its fonts.
class FontManager {
public:
    static FontManager* getInstancePtr();

    // Prefix put before every page file name ("/Fonts/" in the game).
    std::string mTextureFolder;

    // Null for an unknown name.
    BitmapFont* getFont(std::string name);
    // Creates and loads a font under the name; an earlier font of that name
    // is destroyed. Content-tree loads have finished when this returns.
    void addFont(std::string name, std::string path);
    void removeAllFonts();

private:
    FontManager() = default;
    ~FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Loads the page textures of a font whose description has been read.
    void _fontLoaded(void* data);

    std::map<std::string, BitmapFont*> mFonts;
};

} // namespace Torvane
