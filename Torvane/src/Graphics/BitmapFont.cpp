#include "Graphics/BitmapFont.h"

#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/PropertyList.h"
#include "Utilities/UTF8Helper.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>

namespace Torvane {

namespace {

using XML::isElement;

const char* const kChannel = "Torvane";

// Numbers are read in the "C" locale into targets preset to 0, so an absent
// one reads as 0.
float floatAttribute(xmlNode* node, const char* name)
{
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

void BitmapFont::load(std::string path, SharedPtr<Callback> callback)
{
    mLoadCallback = callback;
    mPath = path;
    mRetried = false;
    _read();
}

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
    if (!result->buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: cannot read font description %s\n",
                       mPath.c_str());
        return;
    }
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(result->buffer, result->length, "font", doc);
    delete[] result->buffer;
    // Parsed aside and taken over whole: a description that fails leaves the
    // font as the last good load made it, so its labels keep drawing.
    BitmapFont parsed;
    parsed.mPath = mPath;
    const char* failure = nullptr;
    if (!root) {
        failure = "not a font description";
    } else {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "root element: %s\n",
                       reinterpret_cast<const char*>(root->name));
        if (!parsed._parse(root))
            failure = "not a usable font description";
        xmlFreeDoc(doc);
    }
    if (failure) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: %s is %s\n", mPath.c_str(), failure);
        // A downloaded description that shadows the shipped one is set aside
        // and the shipped one read in its place, once.
        if (!mRetried && FileManager::getInstancePtr()->setAsideUnreadable(*result, failure)) {
            mRetried = true;
            _read();
        }
        return;
    }
    _adopt(parsed);
    LoadedCallbackParameters parameters{this};
    if (mLoadCallback)
        mLoadCallback->invoke(&parameters);
}

void BitmapFont::_adopt(BitmapFont& parsed)
{
    mFaceName.swap(parsed.mFaceName);
    mGlyphs.swap(parsed.mGlyphs);
    mKerning.swap(parsed.mKerning);
    mPageFiles.swap(parsed.mPageFiles);
    mPageTextures.clear();
    mDrawScale = parsed.mDrawScale;
    mLineHeight = parsed.mLineHeight;
    mBase = parsed.mBase;
    mWrapMode = WRAP_AT_WORD;
    mBlendMode = VCBM_MODULATE;
}

bool BitmapFont::_parse(void* rootNode)
{
    xmlNode* root = static_cast<xmlNode*>(rootNode);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "\n\nBitmapFont constructor - finding texture properties\n");
    xmlNode* common = nullptr;
    for (xmlNode* node = root->children; node && !common; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "node name: %s\n", reinterpret_cast<const char*>(node->name));
        if (isElement(node, "info"))
            mFaceName = textAttribute(node, "face");
        else if (isElement(node, "common"))
            common = node;
    }
    if (!common) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: %s has no common element\n", mPath.c_str());
        return false;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "\n\nBitmapFont constructor - found common");
    const float scaleW = floatAttribute(common, "scaleW");
    const float scaleH = floatAttribute(common, "scaleH");
    // Glyph rectangles are divided by the page size: a missing or zero size
    // would turn every texture coordinate into infinity.
    if (!(scaleW > 0.0f) || !(scaleH > 0.0f)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: %s has no usable page size\n", mPath.c_str());
        return false;
    }
    mDrawScale = 1.0f;
    std::string drawScale;
    if (XML::readAttribute(common, "drawScale", drawScale))
        NumberText::scanFloats(drawScale.c_str(), &mDrawScale, 1);
    mLineHeight = floatAttribute(common, "lineHeight") * mDrawScale;
    mBase = floatAttribute(common, "base") * mDrawScale;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "after common\n");

    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "looping through sub categories\n");
    for (xmlNode* pages = root->children; pages; pages = pages->next) {
        if (!isElement(pages, "pages"))
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "looping through pages\n");
        for (xmlNode* page = pages->children; page; page = page->next) {
            if (!isElement(page, "page"))
                continue;
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "found file name\n");
            mPageFiles.push_back(textAttribute(page, "file"));
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, " texture: %s  size: %f x %f\n",
                           mPageFiles.back().c_str(), scaleW, scaleH);
        }
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "after page\n");
    }

    xmlNode* chars = nullptr;
    for (xmlNode* node = root->children; node && !chars; node = node->next) {
        if (isElement(node, "chars"))
            chars = node;
    }
    bool anyGlyph = false;
    for (xmlNode* node = chars ? chars->children : nullptr; node; node = node->next) {
        if (!isElement(node, "char"))
            continue;
        GlyphInfo glyph;
        glyph.code = static_cast<unsigned int>(intAttribute(node, "id"));
        glyph.textureRect = Rect(floatAttribute(node, "x") / scaleW, floatAttribute(node, "y") / scaleH,
                                 floatAttribute(node, "width") / scaleW, floatAttribute(node, "height") / scaleH);
        glyph.size = Vector2(floatAttribute(node, "width"), floatAttribute(node, "height")) * mDrawScale;
        glyph.offset = Vector2(floatAttribute(node, "xoffset"), floatAttribute(node, "yoffset")) * mDrawScale;
        glyph.advance = floatAttribute(node, "xadvance") * mDrawScale;
        glyph.page = intAttribute(node, "page");
        if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= mPageFiles.size()) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: %s: glyph %u names page %d of %zu\n",
                           mPath.c_str(), glyph.code, glyph.page, mPageFiles.size());
            continue;
        }
        mGlyphs[glyph.code] = glyph;
        anyGlyph = true;
        logGlyph(glyph);
    }
    if (!anyGlyph) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "BitmapFont: %s has no glyph on any of its pages\n",
                       mPath.c_str());
        return false;
    }

    // End of text and line breaks must resolve to a glyph of their own.
    for (unsigned int code : {0u, 10u, 13u, LINE_SEPARATOR}) {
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
            const std::string key = _kernKey(static_cast<unsigned>(first), static_cast<unsigned>(second));
            mKerning[key] = static_cast<float>(amount) * mDrawScale;
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "got kerning first(%d) second(%d) amt(%d) key(%s)\n",
                           first, second, amount, key.c_str());
        }
    }
    return true;
}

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

const BitmapFont::GlyphInfo* BitmapFont::getGlyph(unsigned& index, const std::string& text) const
{
    const unsigned int code = _getGlyphKey(index, text);
    auto found = mGlyphs.find(code);
    if (found != mGlyphs.end())
        return &found->second;
    // The end of the text and line breaks never turn into a drawn glyph, even
    // in a font that holds only added glyphs: a text would never end.
    if (isControlCode(code)) {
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
    return &mGlyphs.begin()->second;
}

Texture* BitmapFont::getPageTexture(const GlyphInfo& glyph) const
{
    if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= mPageTextures.size())
        return nullptr;
    return mPageTextures[static_cast<size_t>(glyph.page)].get();
}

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
        if (code == 10 || code == 13 || code == LINE_SEPARATOR) {
            ++lines;
            width = std::max(width, lineWidth);
            lineWidth = 0.0f;
            continue;
        }
        const auto found = mGlyphs.find(code);
        if (found == mGlyphs.end())
            continue;
        unsigned next = index + 1;
        lineWidth += _getKern(code, _getGlyphKey(next, text)) + found->second.advance;
    }
    width = std::max(width, lineWidth);
    return Vector2(width * scale, mLineHeight * static_cast<float>(lines) * scale);
}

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
