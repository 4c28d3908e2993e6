// Loads arbitrary bytes as a bitmap font description through the font
// manager, then lays text out with it: every metric, page and kerning pair a
// font file sets reaches measuring and wrapping. Page images resolve in the
// content tree (a missing one falls back to /Fonts/NO_TEX.png) and are
// uploaded; without a current GL context those calls do nothing.
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/Vector2.h"
#include "Utilities/Logger.h"
#include "support/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Torvane::FontManager::getInstancePtr()->mTextureFolder = "/Fonts/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A handler per input, so the reads it records do not pile up over a run.
    TestSupport::MemoryFiles files(10);
    files.add("/Fonts/fuzz.fnt", std::string(reinterpret_cast<const char*>(data), size));

    Torvane::FontManager* fonts = Torvane::FontManager::getInstancePtr();
    fonts->addFont("fuzz", "/Fonts/fuzz.fnt");
    if (const Torvane::BitmapFont* font = fonts->getFont("fuzz")) {
        // Kerned pairs, a missing glyph, both line breaks, a four-byte
        // character and a word longer than the wrap width.
        const std::string text = "AV Wa-b? \xE2\x80\xA8x\ny \xF0\x9F\x98\x80 unbreakablewordhere end";
        font->measureString(text, 1.0f);
        int lines = 0;
        font->wrapString(lines, text, 1.0f, 40.0f);
        float scale = 0.0f;
        font->wrapStringInSize(scale, text, 1.0f, Torvane::Vector2(40.0f, 20.0f));
        for (unsigned index = 0; index < text.size(); ++index) {
            if (const Torvane::BitmapFont::GlyphInfo* glyph = font->getGlyph(index, text))
                font->getPageTexture(*glyph);
        }
    }
    fonts->removeAllFonts();
    Torvane::TextureManager::reset();
    return 0;
}
