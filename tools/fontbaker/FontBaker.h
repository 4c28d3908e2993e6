#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Renders the glyphs of a TrueType font into page images and writes the
// engine's bitmap-font description (XML, root "font") next to them.
class FontBaker {
public:
    // A font file and, for a collection (.ttc), the index of its face.
    struct Source {
        std::string path;
        int faceIndex = 0;
    };

    struct Options {
        std::string fontPath;
        int faceIndex = 0;
        // Asked in order for the characters the main font lacks. Line height
        // and baseline stay the main font's, so the fallbacks' glyphs sit on
        // its baseline.
        std::vector<Source> fallbacks;
        std::string outputFolder;
        std::string name;           // description is <name>.fnt, pages <name>_<n>.png
        int pixelSize = 42;
        int outline = 0;            // outline width in pixels; 0 bakes plain glyphs
        int pageWidth = 1024;
        int pageHeight = 1024;
        int padding = 2;            // empty pixels between glyphs against filtering bleed
        std::string face;           // declared face name; empty takes the font's own
        std::vector<uint32_t> codes;
    };

    // Latin-1 plus the typographic punctuation the game's texts use.
    static std::vector<uint32_t> defaultCharacterSet();

    // Adds every code point of a UTF-8 text (line ends and tabs left out) to
    // the set, keeping it sorted without repeats. False on malformed UTF-8.
    static bool addCharactersOfText(const std::string& text, std::vector<uint32_t>& codes);

    explicit FontBaker(const Options& options);

    // "FILE" or "FILE#N" (face N of a collection). False on a bad index.
    static bool parseSource(const std::string& text, Source& source);

    // Returns false (after printing the reason) when nothing usable was written.
    bool bake();

private:
    struct Glyph {
        uint32_t code = 0;
        int width = 0;
        int height = 0;
        int xoffset = 0;
        int yoffset = 0;
        int xadvance = 0;
        int x = 0;
        int y = 0;
        int page = 0;
        size_t source = 0;          // which face drew it: kerning pairs only within one face
        std::vector<uint8_t> rgba;
    };
    struct Kerning {
        uint32_t first;
        uint32_t second;
        int amount;
    };

    bool _render(const std::vector<void*>& faces);
    void _collectKerning(void* face);
    bool _pack();
    bool _writePages() const;
    bool _writeDescription() const;
    void _compose(Glyph& glyph, const uint8_t* coverage, int width, int height, int pitch,
                  const std::vector<int>* rimWidths) const;
    static std::vector<int> _labelParts(const uint8_t* coverage, int width, int height, int pitch);
    static std::vector<uint8_t> _raisePieces(const uint8_t* coverage, int width, int height, int pitch, int outline,
                                             int& rise);
    static std::vector<int> _openCounters(std::vector<uint8_t>& coverage, int width, int height, int outline);
    static bool _holdsClearSquare(const std::vector<bool>& area, int width, int height);

    Options mOptions;
    std::string mFaceName;
    int mLineHeight = 0;
    int mBase = 0;
    int mPageCount = 0;
    std::vector<Glyph> mGlyphs;
    std::vector<Kerning> mKernings;
};
