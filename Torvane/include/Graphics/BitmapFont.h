#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {

// A texture atlas of glyph images plus their metrics and kerning pairs, read
// from an XML description (root "font"). Answers the layout questions of text:
// glyph lookup by UTF-8 character, string size, wrapping and fitting to a box.
// The sprite batch draws the glyphs.
class BitmapFont {
public:
    struct GlyphInfo {
        unsigned int code = 0;
        Rect textureRect;   // in texture coordinates of its page
        Vector2 size;       // drawn size, drawScale applied
        Vector2 offset;
        float advance = 0.0f;
        int page = 0;
    };

    // What the load callback receives.
    struct LoadedCallbackParameters {
        BitmapFont* font;
    };

    enum WrapMode {
        WRAP_AT_CHARACTER = 0,
        WRAP_AT_WORD = 1,
    };

    static constexpr unsigned int LINE_SEPARATOR = 0x2028;

    BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Reads the description through the file manager; with content-tree
    // files the callback has run when this returns. A font that cannot be
    // used leaves the font as it was (empty, or what the last good load
    // gave) and the callback uncalled, with one ERROR for the file; a
    // downloaded one is set aside and the shipped description read at once
    // instead. Unusable: unreadable or unparsable, no page size, no glyph, a
    // glyph on a page the font does not name, or one whose rectangle is not
    // finite, has a negative size or leaves its page. A good load replaces
    // everything an earlier one gave, so a font can be reloaded in place
    // while widgets keep pointing at it.
    void load(std::string path, SharedPtr<Callback> callback);
    // The same, also loading the page pictures (pageFolder + file name)
    // before the font is taken: a page without a file name, a picture that
    // is missing or unreadable, or one of another size than the page size
    // the description declares makes the font unusable too.
    void load(std::string path, SharedPtr<Callback> callback, const std::string& pageFolder);

    // Decodes the character whose first byte is at index, leaves index on its
    // last byte and returns its glyph. A missing glyph yields "?" (or the
    // lowest code); null only when the font has no glyphs at all.
    const GlyphInfo* getGlyph(unsigned& index, const std::string& text) const;

    Vector2 measureString(const std::string& text, float scale) const;
    Vector2 measureCharacter(unsigned code, float scale) const;

    // Wrap to a width by the font's wrap mode. The counting form adds one to
    // lines for every line break in the result; the caller initialises it.
    std::string wrapString(const std::string& text, float scale, float width) const;
    std::string wrapString(int& lines, const std::string& text, float scale, float width) const;

    // Wraps and, where needed, scales down so the text fits the box; the
    // scale used comes back in outScale, which lies between nothing and
    // `scale`. A text that fits at `scale` comes back as given. lines is left
    // untouched.
    std::string wrapStringInSize(float& outScale, const std::string& text, float scale, const Vector2& box) const;
    std::string wrapStringInSize(int& lines, float& outScale, const std::string& text, float scale,
                                 const Vector2& box) const;

    // Adds or replaces a glyph drawn from another texture (icons inline with
    // text); glyphs taller than a line shrink to the line height.
    void addGlyphKey(unsigned code, const Rect& pixelRect, const Vector2& size, const Vector2& offset, float advance,
                     SharedPtr<Texture> texture);

    const std::string& getFaceName() const { return mFaceName; }
    float getLineHeight() const { return mLineHeight; }
    float getBase() const { return mBase; }
    float getDrawScale() const { return mDrawScale; }
    const std::vector<std::string>& getPageFiles() const { return mPageFiles; }
    const std::vector<SharedPtr<Texture>>& getPageTextures() const { return mPageTextures; }
    // The page texture of a glyph, or null when its page has no texture.
    Texture* getPageTexture(const GlyphInfo& glyph) const;
    void addPageTexture(SharedPtr<Texture> texture) { mPageTextures.push_back(texture); }

    // WRAP_AT_WORD by default; languages written without spaces use characters.
    int mWrapMode;
    // How the batch combines the text colour with the glyph images.
    VertexColorBlendMode mBlendMode;

private:
    void _read();
    void _xmlFileLoaded(void* data);
    // False with failure set at the first fault.
    bool _parse(void* rootNode, std::string& failure);
    bool _loadPages(const std::string& folder, std::string& failure);
    void _adopt(BitmapFont& parsed);
    unsigned int _getGlyphKey(unsigned& index, const std::string& text) const;
    float _getKern(unsigned int first, unsigned int second) const;
    std::string _wrapStringAtWord(int& lines, const std::string& text, float scale, float maxWidth) const;
    std::string _wrapStringAtChar(int& lines, const std::string& text, float scale, float maxWidth) const;
    std::string _recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                        const Vector2& box) const;
    static std::string _kernKey(unsigned int first, unsigned int second);

    std::string mFaceName;
    std::map<unsigned int, GlyphInfo> mGlyphs;
    std::map<std::string, float> mKerning;
    std::vector<std::string> mPageFiles;
    std::vector<SharedPtr<Texture>> mPageTextures;
    float mDrawScale;
    float mLineHeight;
    float mBase;
    std::string mPath;
    // Of every page, in pixels, as the description declares it.
    Vector2 mPageSize;
    bool mLoadsPages = false;
    std::string mPageFolder;
    SharedPtr<Callback> mLoadCallback;
};

} // namespace Torvane
