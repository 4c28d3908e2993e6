/*
 * Turns a font description in XML into glyph, kerning and page tables, and answers lookups and
 * measurements from them. A load stores the path and callback, reads the file through FileManager,
 * and continues in _xmlFileLoaded, which parses into a separate font object and swaps the result
 * in once everything has succeeded. Until then the previous tables keep serving getGlyph and the
 * measuring methods. Glyphs can also be added by hand to the same tables, so a successful load
 * discards them. Text is walked by byte index, one UTF-8 character at a time, with code 0 as the
 * end.
 */
#include "Graphics/BitmapFont.h"

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/Texture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/PropertyList.h"
#include "Utilities/UTF8Helper.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Torvane {

namespace {

using XML::isElement;

const char* const kChannel = "Torvane";

// Numbers are read in the "C" locale into targets preset to 0, so an absent
// one reads as 0.
float floatAttribute(xmlNode* node, const char* name)
{
    // The preset also covers text in which no number is found, so callers must check the range
    // themselves where 0 is not acceptable.
    float value = 0.0f;
    std::string text;
    if (XML::readAttribute(node, name, text))
        NumberText::scanFloats(text.c_str(), &value, 1);
    return value;
}

int intAttribute(xmlNode* node, const char* name)
{
    int32_t value = 0;
    std::string text;
    if (XML::readAttribute(node, name, text))
        NumberText::scanInts(text.c_str(), &value, 1);
    return value;
}

std::string textAttribute(xmlNode* node, const char* name)
{
    std::string text;
    XML::readAttribute(node, name, text);
    return text;
}

// These codes end a text or a line. getGlyph uses this test to keep them from being replaced by a
// visible fallback glyph.
bool isControlCode(unsigned int code)
{
    return code == 0 || code == 10 || code == 13 || code == BitmapFont::LINE_SEPARATOR;
}

void logGlyph(const BitmapFont::GlyphInfo& g)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   " -> Glyph added: [%d]  size:[%f x %f]  texcoords:[%f,%f] -> [%f,%f]  offset:[x: %f, y: %f] "
                   "xadvance:[%f] page:[%d]\n",
                   static_cast<int>(g.code), g.size.x, g.size.y, g.textureRect.position.x, g.textureRect.position.y,
                   g.textureRect.position.x + g.textureRect.size.x, g.textureRect.position.y + g.textureRect.size.y,
                   g.offset.x, g.offset.y, g.advance, g.page);
}

} // namespace

BitmapFont::BitmapFont()
    : mWrapMode(WRAP_AT_WORD), mBlendMode(VCBM_MODULATE), mDrawScale(1.0f), mLineHeight(0.0f), mBase(0.0f)
{
}

// Without a page folder the file names of the pages are parsed but no texture is loaded, so
// getPageTexture returns null for the font's glyphs right after such a load.
void BitmapFont::load(std::string path, SharedPtr<Callback> callback)
{
    mLoadCallback = callback;
    mPath = path;
    mLoadsPages = false;
    mPageFolder.clear();
    _read();
}

// The folder is put directly in front of each page's file name, with no separator added, so it has
// to end in one where the path needs it.
void BitmapFont::load(std::string path, SharedPtr<Callback> callback, const std::string& pageFolder)
{
    mLoadCallback = callback;
    mPath = path;
    mLoadsPages = true;
    mPageFolder = pageFolder;
    _read();
}

// Also called again from _xmlFileLoaded after a bad file was set aside. It depends on mPath,
// mLoadsPages, mPageFolder and mLoadCallback still holding the values of the current load.
void BitmapFont::_read()
{
    SharedPtr<Callback> loaded = static_pointer_cast<Callback>(
        SharedPtr<MemberCallback<BitmapFont>>(new MemberCallback<BitmapFont>(this, &BitmapFont::_xmlFileLoaded)));
    FileManager::getInstancePtr()->readFile(mPath, loaded, PropertyList(), FileManager::PP_PLATFORM_TAGS_FIRST);
}

void BitmapFont::_xmlFileLoaded(void* data)
{
    const FileManager::ReadFileCallbackParameters* result =
        static_cast<FileManager::ReadFileCallbackParameters*>(data);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "\n\nBitmapFont constructor - filename:%s\n",
                   result->path.c_str());
    // A failed read ends here with the old tables untouched, and the load callback is not invoked.
    if (!result->buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: cannot read font description %s\n",
                       mPath.c_str());
        return;
    }
    xmlDoc* doc = nullptr;
    std::string failure;
    xmlNode* root = XML::loadDocMemory(result->buffer, result->length, "font", doc, result->path, failure);
    // This callback owns the buffer and frees it as soon as the parser is done with it. The nodes
    // used below belong to doc, which lives until xmlFreeDoc.
    delete[] result->buffer;
    // Parsed and its pages loaded aside, then taken over whole: a font that
    // fails leaves the font as the last good load made it, so its labels
    // keep drawing.
    BitmapFont parsed;
    parsed.mPath = mPath;
    if (root) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "root element: %s\n",
                       reinterpret_cast<const char*>(root->name));
        // _parse copies what it needs into strings and numbers, so the document can be freed right
        // after it, whether or not it succeeded.
        parsed._parse(root, failure);
        xmlFreeDoc(doc);
    }
    if (failure.empty() && mLoadsPages)
        parsed._loadPages(mPageFolder, failure);
    if (!failure.empty()) {
        // One line for the whole file, however many glyphs share the fault.
        // A downloaded description is set aside and the same name read again
        // at once, which gives the shipped font to this very run.
        if (FileManager::getInstancePtr()->setAsideUnreadable(*result, "not a usable font: " + failure))
            _read();
        return;
    }
    // The swap comes before the callback so that the receiver already sees the new glyphs and
    // metrics.
    _adopt(parsed);
    // The parameters live on the stack, so a receiver may use the pointer only during the call.
    LoadedCallbackParameters parameters{this};
    if (mLoadCallback)
        mLoadCallback->invoke(&parameters);
}

// The old tables move into parsed and are destroyed with it, which ends the life of glyph pointers
// handed out earlier. mPageSize is not taken over because _loadPages, its reader, has already run
// on the parsed font.
void BitmapFont::_adopt(BitmapFont& parsed)
{
    mFaceName.swap(parsed.mFaceName);
    mGlyphs.swap(parsed.mGlyphs);
    mKerning.swap(parsed.mKerning);
    mPageFiles.swap(parsed.mPageFiles);
    mPageTextures.swap(parsed.mPageTextures);
    mDrawScale = parsed.mDrawScale;
    mLineHeight = parsed.mLineHeight;
    mBase = parsed.mBase;
    // Both modes return to their defaults with each successful load, so a caller that wants others
    // has to set them again afterwards, for example in the load callback.
    mWrapMode = WRAP_AT_WORD;
    mBlendMode = VCBM_MODULATE;
}

namespace {

std::string glyphFault(unsigned int code, const std::string& what)
{
    return "glyph " + std::to_string(code) + " " + what;
}

} // namespace

// Fills the tables of a fresh font and returns false with a reason in failure at the first fault.
// Tables may then be half filled, which is harmless because the caller drops the whole object. The
// order matters: the common element supplies the scale for all metrics, and the pages must be
// known before glyphs can be checked against them.
bool BitmapFont::_parse(void* rootNode, std::string& failure)
{
    xmlNode* root = static_cast<xmlNode*>(rootNode);
    xmlNode* common = nullptr;
    // The walk stops at the first common element, so the face name comes from an info element
    // placed before it.
    for (xmlNode* node = root->children; node && !common; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(node, "info"))
            mFaceName = textAttribute(node, "face");
        else if (isElement(node, "common"))
            common = node;
    }
    if (!common) {
        failure = "no common element";
        return false;
    }
    const float scaleW = floatAttribute(common, "scaleW");
    const float scaleH = floatAttribute(common, "scaleH");
    // Glyph rectangles are divided by the page size: a missing or zero size
    // would turn every texture coordinate into infinity.
    if (!(scaleW > 0.0f) || !(scaleH > 0.0f) || !std::isfinite(scaleW) || !std::isfinite(scaleH)) {
        failure = "no usable page size";
        return false;
    }
    mPageSize = Vector2(scaleW, scaleH);
    // An absent drawScale means 1, unlike the other attributes, which read as 0; hence the preset
    // here instead of floatAttribute.
    mDrawScale = 1.0f;
    std::string drawScale;
    if (XML::readAttribute(common, "drawScale", drawScale))
        NumberText::scanFloats(drawScale.c_str(), &mDrawScale, 1);
    // Every metric is multiplied by it: zero or less draws nothing or mirrored.
    if (!(mDrawScale > 0.0f) || !std::isfinite(mDrawScale)) {
        failure = "no usable draw scale";
        return false;
    }
    // Metrics are stored already scaled: a lineHeight of 40 with a drawScale of 0.5 is kept as 20.
    // Checking the products also catches an overflow in the multiplication. The base may be zero
    // or negative, but must be finite.
    mLineHeight = floatAttribute(common, "lineHeight") * mDrawScale;
    mBase = floatAttribute(common, "base") * mDrawScale;
    if (!(mLineHeight > 0.0f) || !std::isfinite(mLineHeight) || !std::isfinite(mBase)) {
        failure = "no usable line height";
        return false;
    }

    // A page's number is its position in this list. An empty file name still takes its place, so
    // later pages keep their numbers.
    for (xmlNode* pages = root->children; pages; pages = pages->next) {
        if (!isElement(pages, "pages"))
            continue;
        for (xmlNode* page = pages->children; page; page = page->next) {
            if (isElement(page, "page"))
                mPageFiles.push_back(textAttribute(page, "file"));
        }
    }

    xmlNode* chars = nullptr;
    for (xmlNode* node = root->children; node && !chars; node = node->next) {
        if (isElement(node, "chars"))
            chars = node;
    }
    // Without a chars element the loop does not run, and the font is refused below for having no
    // glyph.
    for (xmlNode* node = chars ? chars->children : nullptr; node; node = node->next) {
        if (!isElement(node, "char"))
            continue;
        GlyphInfo glyph;
        glyph.code = static_cast<unsigned int>(intAttribute(node, "id"));
        const float x = floatAttribute(node, "x");
        const float y = floatAttribute(node, "y");
        const float width = floatAttribute(node, "width");
        const float height = floatAttribute(node, "height");
        glyph.page = intAttribute(node, "page");
        if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= mPageFiles.size()) {
            failure = glyphFault(glyph.code, "names page " + std::to_string(glyph.page) + " of its " +
                                                 std::to_string(mPageFiles.size()));
            return false;
        }
        // The rectangle must lie on the page the font declares, every value
        // of it: a glyph beyond it samples nothing of its picture.
        const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
        if (!finite || width < 0.0f || height < 0.0f) {
            failure = glyphFault(glyph.code, "has no usable size");
            return false;
        }
        // Touching the edge is allowed: on a page 256 wide, x 240 with width 16 ends at 256 and
        // passes, while width 17 is refused.
        if (x < 0.0f || y < 0.0f || x + width > scaleW || y + height > scaleH) {
            failure = glyphFault(glyph.code, "lies outside its page");
            return false;
        }
        // Texture coordinates are fractions of the page and ignore the draw scale, which affects
        // only the drawn size. With x 64 and width 32 on a page 256 wide, the rectangle starts at
        // 0.25 and is 0.125 wide.
        glyph.textureRect = Rect(x / scaleW, y / scaleH, width / scaleW, height / scaleH);
        glyph.size = Vector2(width, height) * mDrawScale;
        glyph.offset = Vector2(floatAttribute(node, "xoffset"), floatAttribute(node, "yoffset")) * mDrawScale;
        glyph.advance = floatAttribute(node, "xadvance") * mDrawScale;
        // Checked again after scaling, since a finite value times a large draw scale can still
        // become infinite.
        if (!std::isfinite(glyph.size.x) || !std::isfinite(glyph.size.y) || !std::isfinite(glyph.offset.x) ||
            !std::isfinite(glyph.offset.y) || !std::isfinite(glyph.advance)) {
            failure = glyphFault(glyph.code, "has no usable metrics");
            return false;
        }
        // When a code occurs twice, the later entry replaces the earlier one.
        mGlyphs[glyph.code] = glyph;
        logGlyph(glyph);
    }
    // This has to come before the control codes are inserted, after which the table could no
    // longer be empty.
    if (mGlyphs.empty()) {
        failure = "no glyph";
        return false;
    }

    // End of text and line breaks must resolve to a glyph of their own.
    for (unsigned int code : {0u, 10u, 13u, LINE_SEPARATOR}) {
        // Replaces whatever the file defined for these codes, so a line break has no picture or
        // width from the font.
        GlyphInfo empty;
        empty.code = code;
        mGlyphs[code] = empty;
    }

    for (xmlNode* kernings = root->children; kernings; kernings = kernings->next) {
        if (!isElement(kernings, "kernings"))
            continue;
        for (xmlNode* node = kernings->children; node; node = node->next) {
            if (!isElement(node, "kerning"))
                continue;
            const int first = intAttribute(node, "first");
            const int second = intAttribute(node, "second");
            const int amount = intAttribute(node, "amount");
            // Kerning is scaled like the advances it is added to: an amount of -2 at drawScale 0.5
            // becomes -1. Negative amounts pull the pair together.
            const float kern = static_cast<float>(amount) * mDrawScale;
            if (!std::isfinite(kern)) {
                failure = "kerning " + std::to_string(first) + "-" + std::to_string(second) + " has no usable amount";
                return false;
            }
            mKerning[_kernKey(static_cast<unsigned>(first), static_cast<unsigned>(second))] = kern;
        }
    }
    return true;
}

// Loads the textures in the order of mPageFiles, so that glyph.page indexes both lists. The first
// unusable page fails the whole font.
bool BitmapFont::_loadPages(const std::string& folder, std::string& failure)
{
    for (size_t index = 0; index < mPageFiles.size(); ++index) {
        const std::string& file = mPageFiles[index];
        if (file.empty()) {
            failure = "page " + std::to_string(index) + " has no file name";
            return false;
        }
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "BitmapFont texture Filename: [%s]\n",
                       (folder + file).c_str());
        SharedPtr<Texture> page = TextureManager::getManager()->getTexture(
            folder + file, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false);
        // The placeholder picture stands in for a missing file: its glyphs
        // would draw as blocks of it.
        const auto* picture = dynamic_cast<const Texture2D*>(page.get());
        if (!picture || picture->isPlaceholder() || !(page->contentSize_.x > 0.0f) ||
            !(page->contentSize_.y > 0.0f)) {
            failure = "page " + std::to_string(index) + " (" + file + ") is missing or unreadable";
            return false;
        }
        // Glyph rectangles are divided by the declared page size: only a
        // picture of that size, not padded in GL, is sampled where they lie.
        const Vector2 texture(static_cast<float>(page->width_), static_cast<float>(page->height_));
        // Both sizes must match. A 200 x 200 picture padded to a 256 x 256 texture is refused for
        // a declared 256 x 256, because its content size differs.
        if (page->contentSize_ != mPageSize || texture != mPageSize) {
            failure = "page " + std::to_string(index) + " (" + file + ") is " +
                      NumberText::format("%g x %g", page->contentSize_.x, page->contentSize_.y) +
                      " pixels, not the declared " + NumberText::format("%g x %g", mPageSize.x, mPageSize.y);
            return false;
        }
        mPageTextures.push_back(page);
    }
    return true;
}

// Decodes the character at index and leaves index on its last byte, so loops advance with a plain
// ++index. For a three-byte character at 4, index becomes 6 and the next one starts at 7. A zero
// byte inside the text also reads as its end.
unsigned int BitmapFont::_getGlyphKey(unsigned& index, const std::string& text) const
{
    // The position just past the last byte is the string's terminator.
    if (index >= text.size())
        return 0;
    size_t position = index;
    const unsigned int code = UTF8Helper::decodeAt(text, position);
    index = static_cast<unsigned>(position);
    return code;
}

// Falls back in steps: the exact glyph, an empty control glyph, '?', then another visible glyph.
// Null comes back only when the table is empty and the code is not a control code. The pointer
// refers to the font's own table, so it must not be kept across a load.
const BitmapFont::GlyphInfo* BitmapFont::getGlyph(unsigned& index, const std::string& text) const
{
    const unsigned int code = _getGlyphKey(index, text);
    auto found = mGlyphs.find(code);
    if (found != mGlyphs.end())
        return &found->second;
    // The end of the text and line breaks never turn into a drawn glyph, even
    // in a font that holds only added glyphs: a text would never end.
    if (isControlCode(code)) {
        // Static, so the returned pointer stays valid after the call and does not depend on
        // mGlyphs.
        static const GlyphInfo kControlGlyphs[] = {{0, {}, {}, {}, 0.0f, 0}, {10, {}, {}, {}, 0.0f, 0},
                                                   {13, {}, {}, {}, 0.0f, 0}, {LINE_SEPARATOR, {}, {}, {}, 0.0f, 0}};
        for (const GlyphInfo& control : kControlGlyphs) {
            if (control.code == code)
                return &control;
        }
    }
    if (mGlyphs.empty())
        return nullptr;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Glyph with key: [%d] does not exist!\n", static_cast<int>(code));
    found = mGlyphs.find('?');
    if (found != mGlyphs.end())
        return &found->second;
    // The lowest real glyph: the empty end-of-text glyph would cut the text short.
    for (const auto& entry : mGlyphs) {
        if (!isControlCode(entry.first))
            return &entry.second;
    }
    // Reached when the table holds nothing but control codes.
    return &mGlyphs.begin()->second;
}

// Null means there is no texture to draw from: the page number is negative or lies beyond the
// textures held.
Texture* BitmapFont::getPageTexture(const GlyphInfo& glyph) const
{
    if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= mPageTextures.size())
        return nullptr;
    return mPageTextures[static_cast<size_t>(glyph.page)].get();
}

// Builds the key for both storing and looking up, so the two agree. The pair 65 and 86 gives
// "65_86". Two full-range ints, the separator and the terminator need at most 24 characters.
std::string BitmapFont::_kernKey(unsigned int first, unsigned int second)
{
    char key[32];
    std::snprintf(key, sizeof(key), "%d_%d", static_cast<int>(first), static_cast<int>(second));
    return key;
}

float BitmapFont::_getKern(unsigned int first, unsigned int second) const
{
    const auto found = mKerning.find(_kernKey(first, second));
    return found != mKerning.end() ? found->second : 0.0f;
}

// Width is that of the widest line, height the number of lines times the line height. With
// advances of 10 and no kerning, "AB\nC" at scale 1 is 20 wide and two lines high. Scale is
// applied once at the end.
Vector2 BitmapFont::measureString(const std::string& text, float scale) const
{
    if (text.empty())
        return Vector2();
    int lines = 1;
    float lineWidth = 0.0f;
    float width = 0.0f;
    for (unsigned index = 0;; ++index) {
        const unsigned int code = _getGlyphKey(index, text);
        if (code == 0)
            break;
        // Each break code counts by itself, so "\r\n" adds two lines.
        if (code == 10 || code == 13 || code == LINE_SEPARATOR) {
            ++lines;
            width = std::max(width, lineWidth);
            lineWidth = 0.0f;
            continue;
        }
        const auto found = mGlyphs.find(code);
        if (found == mGlyphs.end())
            continue;
        // A copy of the index looks ahead for the kerning pair without moving the loop. After the
        // last character the pair's second code is 0.
        unsigned next = index + 1;
        lineWidth += _getKern(code, _getGlyphKey(next, text)) + found->second.advance;
    }
    // The last line has no break after it, so it is compared here.
    width = std::max(width, lineWidth);
    return Vector2(width * scale, mLineHeight * static_cast<float>(lines) * scale);
}

// Measures one code without kerning. A line break has no width but a full line height, and a code
// not in the table measures zero both ways.
Vector2 BitmapFont::measureCharacter(unsigned code, float scale) const
{
    if (code == 10 || code == 13 || code == LINE_SEPARATOR)
        return Vector2(0.0f, mLineHeight * scale);
    const auto found = mGlyphs.find(code);
    if (found == mGlyphs.end())
        return Vector2();
    return Vector2(found->second.advance * scale, mLineHeight * scale);
}

void BitmapFont::addGlyphKey(unsigned code, const Rect& pixelRect, const Vector2& size, const Vector2& offset,
                             float advance, SharedPtr<Texture> texture)
{
    // The texture is used at once, so the pointer must not be null. Its size divides pixelRect
    // below, hence the refusal of a size of zero.
    const float textureWidth = static_cast<float>(texture->width_);
    const float textureHeight = static_cast<float>(texture->height_);
    if (textureWidth <= 0.0f || textureHeight <= 0.0f) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: glyph %u refused: texture %s is not loaded\n",
                       code, texture->getFileName().c_str());
        return;
    }
    const float shrink = size.y > mLineHeight ? mLineHeight / size.y : 1.0f;
    GlyphInfo glyph;
    glyph.code = code;
    glyph.textureRect = Rect(pixelRect.position.x / textureWidth, pixelRect.position.y / textureHeight,
                             pixelRect.size.x / textureWidth, pixelRect.size.y / textureHeight);
    glyph.size = size * (shrink * mDrawScale);
    glyph.offset = offset * mDrawScale;
    glyph.advance = advance * shrink * mDrawScale;
    glyph.page = -1;
    // Glyphs cut from one texture share a page: the texture is appended only if it is not in the
    // list yet.
    for (size_t i = 0; i < mPageTextures.size() && glyph.page < 0; ++i) {
        if (mPageTextures[i].get() == texture.get())
            glyph.page = static_cast<int>(i);
    }
    if (glyph.page < 0) {
        mPageTextures.push_back(texture);
        glyph.page = static_cast<int>(mPageTextures.size() - 1);
    }
    mGlyphs[code] = glyph;
    logGlyph(glyph);
}

} // namespace Torvane
