// Loads arbitrary bytes as a bitmap font description through the font
// manager, then lays text out (fitting it to boxes too) and draws it as the
// game does, after adding an icon glyph: every metric, page and kerning pair
// a font file sets reaches measuring, wrapping and the sprite batch. Page
// images resolve in the content tree (a font naming a missing one is refused
// whole) and are uploaded; without a current GL context those calls do
// nothing.
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/Rect.h"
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
    if (Torvane::BitmapFont* font = fonts->getFont("fuzz")) {
        // Kerned pairs, a missing glyph, both line breaks, a four-byte
        // character and a word longer than the wrap width.
        const std::string text = "AV Wa-b? \xE2\x80\xA8x\ny \xF0\x9F\x98\x80 unbreakablewordhere end";
        font->measureString(text, 1.0f);
        int lines = 0;
        font->wrapString(lines, text, 1.0f, 40.0f);
        float scale = 0.0f;
        Torvane::LabelFit::fit(*font, scale, text, 1.0f, Torvane::Vector2(40.0f, 20.0f));
        // The font's own box fit in both wrap modes, into a box with room,
        // one smaller than a glyph, one of no size and one of negative size.
        for (int mode : {Torvane::BitmapFont::WRAP_AT_WORD, Torvane::BitmapFont::WRAP_AT_CHARACTER}) {
            font->mWrapMode = mode;
            for (const Torvane::Vector2& box : {Torvane::Vector2(40.0f, 20.0f), Torvane::Vector2(1.0f, 1.0f),
                                                Torvane::Vector2(0.0f, 0.0f), Torvane::Vector2(-5.0f, -5.0f)}) {
                font->wrapStringInSize(scale, text, 1.0f, box);
                font->wrapStringInSize(lines, scale, "", 1.0f, box);
            }
        }
        for (unsigned index = 0; index < text.size(); ++index) {
            if (const Torvane::BitmapFont::GlyphInfo* glyph = font->getGlyph(index, text))
                font->getPageTexture(*glyph);
        }
        Torvane::SharedPtr<Torvane::Texture> icon(new Torvane::Texture("icon", Torvane::TT_TEXTURE_2D));
        icon->name_ = 1;
        icon->width_ = 8;
        icon->height_ = 8;
        font->addGlyphKey(0x2606, Torvane::Rect(0, 0, 8, 8), Torvane::Vector2(8, 8), Torvane::Vector2(), 8.0f, icon);
        // Collected only: flushing needs a GL context.
        Torvane::SpriteBatch batch;
        batch.start();
        for (auto just : {Torvane::SpriteBatch::JUSTIFY_LEFT, Torvane::SpriteBatch::JUSTIFY_CENTER,
                          Torvane::SpriteBatch::JUSTIFY_RIGHT}) {
            batch.drawString(font, text + "\xE2\x98\x86", Torvane::Vector2(), 0.3f, 1.0f, Torvane::Color::White,
                             just);
            batch.drawStringClipped(1, font, text, Torvane::Vector2(), Torvane::Rect(0, 0, 40, 20), 0.0f, 1.0f,
                                    Torvane::Color::White, just);
        }
    }
    fonts->removeAllFonts();
    Torvane::TextureManager::reset();
    return 0;
}
