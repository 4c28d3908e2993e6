/*
 * Keeps one shared cache of textures by name, with settings stored by the name without its
 * extension. Requests create, load or refresh an entry, guided by two flags in the settings: one
 * asks for a full reload, the other only for new GL parameters. An atlas is read asynchronously,
 * its XML becomes a list of image rectangles, and these enter the same cache as subtextures that
 * find their atlas texture again when requested. Use counts decide what a memory warning may drop,
 * and invalidated textures are reloaded one per call.
 */
#include "Graphics/Textures/TextureManager.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "IO/XML/XML.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <iterator>
#include <memory>

namespace Torvane {

TextureManager* TextureManager::inst_ = nullptr;
// The order matters to setTextureSettings, which takes the first cached variant it finds: with
// both hero.png and hero.pvr loaded, new settings reach hero.png.
const char* const TextureManager::mSupportedExtensions[3] = {".png", ".jpg", ".pvr"};

namespace {

using XML::isElement;
using XML::readAttribute;

const char* const kChannel = "Torvane";
const char* const kAtlasPathKey = "atlas_path";

// The callback receives a pointer to a local string, so it must copy the name if it needs it after
// returning. An empty callback is accepted, which lets callers pass theirs on unchecked.
void reportName(const SharedPtr<Callback>& callback, const std::string& name)
{
    if (!callback)
        return;
    std::string copy = name;
    callback->invoke(&copy);
}

// Pixel sizes come from files; float-to-integer conversion of negative, huge
// or NaN values would be undefined.
uint32_t toPixelSize(float value)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // ends up as 0. Fractions are cut off below: 12.9 becomes 12.
    if (!(value > 0.0f))
        return 0;
    if (value >= 16777216.0f)
        return 16777216u;
    return static_cast<uint32_t>(value);
}

// Matches lower-case words only, so callers convert first. With allowMipmaps false the mipmap
// words are refused, because GL accepts only nearest and linear for magnification. On failure the
// filter keeps its value.
bool readFilter(const std::string& word, uint32_t& filter, bool allowMipmaps)
{
    struct Entry {
        const char* word;
        uint32_t filter;
        bool mipmap;
    };
    static const Entry kFilters[] = {
        {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST, true},
        {"linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST, true},
        {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR, true},
        {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR, true},
        {"nearest", GL_NEAREST, false},
        {"linear", GL_LINEAR, false},
    };
    for (const Entry& entry : kFilters) {
        if (word == entry.word && (allowMipmaps || !entry.mipmap)) {
            filter = entry.filter;
            return true;
        }
    }
    return false;
}

bool readWrap(const std::string& word, uint32_t& wrap)
{
    if (word == "clamp" || word == "clamp_to_edge") {
        wrap = GL_CLAMP_TO_EDGE;
        return true;
    }
    if (word == "repeat") {
        wrap = GL_REPEAT;
        return true;
    }
    return false;
}

bool readColorspace(const std::string& word, TextureInMemoryColorspace& colorspace)
{
    if (word == "r5g6b5" || word == "rgb565")
        colorspace = TIMC_R5G6B5;
    else if (word == "r5g5b5a1" || word == "rgba5551")
        colorspace = TIMC_R5G5B5A1;
    else if (word == "r4g4b4a4" || word == "rgba4444")
        colorspace = TIMC_R4G4B4A4;
    else
        return false;
    return true;
}

// The attributes of one settings element over `settings`; flags mark what a
// loaded texture needs again.
void readSettings(xmlNode* element, TextureSettings& settings)
{
    std::string text;
    if (readAttribute(element, "premultiplyAlpha", text)) {
        settings.premultiplyAlpha = XML::parseBool(element, "premultiplyAlpha");
        if (settings.premultiplyAlpha)
            settings.reloadNeeded = true;
    }
    if (readAttribute(element, "alphaScale", text)) {
        // Starts at 0, so the scale is 0 rather than the earlier setting if scanFloats stores no
        // number.
        float scale = 0.0f;
        NumberText::scanFloats(text.c_str(), &scale, 1);
        settings.alphaScale = scale;
        settings.reloadNeeded = true;
    }
    // An unknown word leaves both the setting and its flag alone, since the flag is set only when
    // the reader succeeds. Filters and wraps need no new pixels and so raise parametersChanged,
    // while the colorspace below changes the pixels in memory and raises reloadNeeded.
    if (readAttribute(element, "minFilter", text) && readFilter(StringHelper::toLower(text), settings.minFilter, true))
        settings.parametersChanged = true;
    if (readAttribute(element, "magFilter", text) &&
        readFilter(StringHelper::toLower(text), settings.magFilter, false))
        settings.parametersChanged = true;
    if (readAttribute(element, "wrapU", text) && readWrap(StringHelper::toLower(text), settings.wrapU))
        settings.parametersChanged = true;
    if (readAttribute(element, "wrapV", text) && readWrap(StringHelper::toLower(text), settings.wrapV))
        settings.parametersChanged = true;
    if (readAttribute(element, "colorspace", text) && readColorspace(StringHelper::toLower(text), settings.colorspace))
        settings.reloadNeeded = true;
    // Neither of the last two attributes raises a flag: this one is consulted only when unused
    // textures are removed, and uncompressedExt only when a cache key is built.
    if (readAttribute(element, "alwaysInMemory", text))
        settings.alwaysInMemory = XML::parseBool(element, "alwaysInMemory");
    // Given without a leading dot, because _cacheKey adds one.
    if (readAttribute(element, "uncompressedExt", text))
        settings.uncompressedExt = text;
}

} // namespace

TextureManager::TextureManager() : mReloadCursor(0), ignoreMemoryWarning(false) {}

// Created on first use. reset() empties this instance instead of replacing it, so pointers from
// earlier calls stay valid.
TextureManager* TextureManager::getManager()
{
    if (!inst_)
        inst_ = new TextureManager();
    return inst_;
}

void TextureManager::reset()
{
    TextureManager* manager = getManager();
    manager->mTextures.clear();
    manager->mReloadCursor = 0;
    manager->mTextureSettings.clear();
    manager->mDefaultSettings = TextureSettings();
    manager->ignoreMemoryWarning = false;
    manager->mSubTexInfos.clear();
    manager->mLoadedAtlases.clear();
    manager->mTextureAtlasPaths.clear();
    // Callbacks still waiting for an atlas are dropped here without an answer.
    manager->mAtlasCallbacks.clear();
}

// The extension must include its dot and match in case, so ".PNG" is not supported.
bool TextureManager::_isTextureSupported(const std::string& ext)
{
    for (const char* supported : mSupportedExtensions) {
        if (ext == supported)
            return true;
    }
    return false;
}

// Turns a requested name into the key used in mTextures. If settings for "hero" hold the
// uncompressedExt "png" and GL has no PVRTC, "hero.pvr" becomes "hero.png"; without such an entry
// the name is returned unchanged. Lookups by requested name must go through here, or they miss
// textures cached under the mapped name.
std::string TextureManager::_cacheKey(const std::string& name) const
{
    const std::string base = StringHelper::removeExtension(name);
    const std::string extension = StringHelper::getExtension(name);
    // Without PVRTC in GL, PVR names can be mapped like unsupported ones.
    if (!_isTextureSupported(extension) || (extension == ".pvr" && !GraphicsGL::getExtensions().hasPVRTC)) {
        auto settings = mTextureSettings.find(base);
        if (settings != mTextureSettings.end() && !settings->second.uncompressedExt.empty())
            return base + "." + settings->second.uncompressedExt;
    }
    return name;
}

// Returns the cached texture, creating it if needed, and sees that the callback is answered with
// its name. A new texture is loaded at once unless deferLoad is set; a cached one is reloaded or
// given new parameters as its stored flags ask. Subtextures go their own way, since their pixels
// belong to an atlas texture that may have been dropped.
SharedPtr<Texture> TextureManager::getTexture(const std::string& name, SharedPtr<Callback> callback,
                                              FileManager::PlatformPolicy policy, bool deferLoad)
{
    const std::string key = _cacheKey(name);
    const std::string base = StringHelper::removeExtension(name);
    auto settings = mTextureSettings.find(base);
    auto cached = mTextures.find(key);

    if (cached == mTextures.end()) {
        SharedPtr<Texture2D> texture;
        if (settings == mTextureSettings.end()) {
            settings = mTextureSettings.emplace(base, _defaultsForNewEntry()).first;
            texture = createTexture2D(key, settings->second);
        } else {
            // The new texture is built from these settings, so whatever the flags asked for is
            // covered by its first load.
            settings->second.reloadNeeded = false;
            settings->second.parametersChanged = false;
            texture = createTexture2D(key, settings->second);
        }
        SharedPtr<Texture> result = static_pointer_cast<Texture>(texture);
        // Cached before loading starts, so a request for the same key made from the load's
        // callback finds this texture instead of creating a second one.
        mTextures[key] = result;
        if (!deferLoad) {
            texture->loadFromFile(callback, policy);
        } else {
            // The next ordinary request loads it.
            settings->second.reloadNeeded = true;
            reportName(callback, key);
        }
        return result;
    }

    SharedPtr<Texture> texture = cached->second;
    TORVANE_ASSERT("Torvane/src/Graphics/Textures/TextureManager", texture.get() != nullptr);

    if (texture->textureType_ == TT_SUBTEXTURE) {
        auto* sub = static_cast<Subtexture*>(texture.get());
        // This is the usual state on the first request, because _loadAtlasGotTexture caches
        // subtextures without their parent, and again after a memory warning has released it.
        if (!sub->parent_ || sub->parent_->name_ == NO_TEXTURE) {
            // The parent's request answers the callback.
            sub->reloadParent(callback);
            _reloadSiblingParents(sub->parentName_);
            return texture;
        }
        if (settings == mTextureSettings.end()) {
            reportName(callback, key);
            return texture;
        }
        // Settings stored under a subtexture's name act on its atlas texture.
        TextureSettings& stored = settings->second;
        if (stored.reloadNeeded) {
            // Cleared before anything is reloaded, so that a nested request for this name does not
            // start the same reload again.
            stored.reloadNeeded = false;
            // The parent is fetched and reloaded with empty callbacks; the caller's callback goes
            // to reloadParent alone, so that it is not answered once for each step.
            SharedPtr<Texture> parent =
                getTexture(sub->parentName_, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false);
            parent->settings_ = stored;
            parent->_applySettings();
            parent->reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST);
            sub->reloadParent(callback);
            _reloadSiblingParents(sub->parentName_);
            return texture;
        }
        // New parameters need no pixels from disk, so the parent is updated in place and the
        // callback is answered straight away.
        if (stored.parametersChanged) {
            stored.parametersChanged = false;
            SharedPtr<Texture> parent =
                getTexture(sub->parentName_, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false);
            parent->settings_ = stored;
            parent->_applySettings();
        }
        reportName(callback, key);
        return texture;
    }

    if (settings != mTextureSettings.end()) {
        TextureSettings& stored = settings->second;
        // A deferred request leaves the flag set for the next ordinary one, but may still apply
        // changed parameters below.
        if (stored.reloadNeeded && !deferLoad) {
            stored.reloadNeeded = false;
            texture->settings_ = stored;
            texture->_applySettings();
            texture->reload(callback, policy);
            return texture;
        }
        if (stored.parametersChanged) {
            stored.parametersChanged = false;
            texture->settings_ = stored;
            texture->_applySettings();
        }
    }
    reportName(callback, key);
    return texture;
}

// Gives the cached subtextures of one atlas texture their parent again after one of them had to
// reload it, so that they do not each wait for their own request. Holding shared pointers in the
// list keeps them alive even if an entry leaves the cache meanwhile.
void TextureManager::_reloadSiblingParents(const std::string& parentName)
{
    // Collected first: reloading may add the parent to the cache.
    std::vector<SharedPtr<Texture>> siblings;
    for (auto& entry : mTextures) {
        if (entry.second->textureType_ == TT_SUBTEXTURE &&
            static_cast<Subtexture*>(entry.second.get())->parentName_ == parentName)
            siblings.push_back(entry.second);
    }
    for (SharedPtr<Texture>& sibling : siblings)
        static_cast<Subtexture*>(sibling.get())->reloadParent(SharedPtr<Callback>());
}

// An atlas is in one of three states here. If loaded, the callback is answered at once; if its
// read is under way, the callback joins the waiting ones; otherwise a read is started. Paths are
// compared as given, so two spellings of one path count as two atlases.
void TextureManager::loadTextureAtlas(const std::string& atlasPath, SharedPtr<Callback> callback)
{
    auto loaded = mLoadedAtlases.find(atlasPath);
    if (loaded != mLoadedAtlases.end()) {
        if (callback) {
            AtlasLoadedCallbackParameters parameters{
                atlasPath,
                getTexture(loaded->second, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, false)};
            callback->invoke(&parameters);
        }
        return;
    }
    const bool alreadyWaiting = mAtlasCallbacks.count(atlasPath) > 0;
    // Stored even when the callback is empty, because the entry also marks the read as under way.
    // Without it a second request would start another read of the same file.
    mAtlasCallbacks.emplace(atlasPath, callback);
    if (alreadyWaiting)
        return;
    // The requested path travels with the read, so the answer finds its
    // waiting callbacks whatever variant the file manager resolved.
    PropertyList userData;
    userData.setValueForKey(kAtlasPathKey, Property(atlasPath));
    FileManager::setMaxFileSize(userData, XML::MAX_DOCUMENT_SIZE);
    SharedPtr<Callback> loadedCallback = static_pointer_cast<Callback>(SharedPtr<MemberCallback<TextureManager>>(
        new MemberCallback<TextureManager>(this, &TextureManager::_loadedTextureAtlas)));
    FileManager::getInstancePtr()->readFile(atlasPath, loadedCallback, userData,
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
}

void TextureManager::_loadedTextureAtlas(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership of the buffer, so it is freed on every path out of this method.
    std::unique_ptr<char[]> file(result->buffer);
    const Property* requested = result->userData ? result->userData->getValueForKey(kAtlasPathKey) : nullptr;
    const std::string atlasName = requested ? requested->asString()
                                            : PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(
                                                  result->path);
    if (!file) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture atlas %s not found\n", atlasName.c_str());
        // Answering with an empty texture also removes the waiting entries. If they stayed, later
        // requests for this atlas would take the read as still under way and never start a new
        // one.
        _answerAtlasCallbacks(atlasName, SharedPtr<Texture>());
        return;
    }
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(file.get(), result->length, "ImageList", doc, result->path);
    file.reset();
    // On success the callbacks have already been answered through _loadAtlasGotTexture, which runs
    // inside _loadImageList, so only a failure is answered below.
    const bool loaded = root && _loadImageList(doc, root, atlasName);
    if (doc)
        xmlFreeDoc(doc);
    xmlCleanupMemory();
    if (!loaded) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture atlas %s refused\n", atlasName.c_str());
        _answerAtlasCallbacks(atlasName, SharedPtr<Texture>());
    }
}

// Reads the atlas attributes and its images, then requests the atlas texture. The attribute checks
// come before any shared map is changed, so a refused atlas leaves no trace. A faulty image is
// skipped by itself and does not refuse the atlas.
bool TextureManager::_loadImageList(_xmlDoc*, _xmlNode* root, const std::string& atlasName)
{
    std::string sizeText, file, basePath, scaleText;
    if (!readAttribute(root, "imgSize", sizeText) || !readAttribute(root, "file", file) ||
        !readAttribute(root, "textureBasePath", basePath)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "atlas %s lacks one of imgSize, file and textureBasePath\n", atlasName.c_str());
        return false;
    }
    float atlasSize[2] = {0.0f, 0.0f};
    NumberText::scanFloats(sizeText.c_str(), atlasSize, 2);
    // The sizes are divisors for the UV coordinates below. The negated tests refuse NaN as well as
    // zero and negative values.
    if (!(atlasSize[0] > 0.0f) || !(atlasSize[1] > 0.0f) || file.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "atlas %s has no usable imgSize or file\n",
                       atlasName.c_str());
        return false;
    }
    float drawScale = 1.0f;
    if (readAttribute(root, "drawScale", scaleText)) {
        // A missing drawScale means 1, but one that is present and yields no number means 0, which
        // gives every image a pixel size of 0.
        drawScale = 0.0f;
        NumberText::scanFloats(scaleText.c_str(), &drawScale, 1);
    }

    const std::string key = _cacheKey(file);
    auto existing = mTextures.find(key);
    // The atlas file has to be a whole texture. For a cached subtexture, getTexture would act on
    // that subtexture's own parent instead.
    if (existing != mTextures.end() && existing->second->textureType_ == TT_SUBTEXTURE) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "atlas %s names the atlas image %s as its texture\n",
                       atlasName.c_str(), file.c_str());
        return false;
    }

    std::vector<SubTexInfo> infos;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (!isElement(child, "Image"))
            continue;
        std::string imageName, rectText, offsetText;
        if (!readAttribute(child, "name", imageName) || !readAttribute(child, "rect", rectText) ||
            !readAttribute(child, "offset", offsetText)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "atlas %s: image without name, rect or offset skipped\n",
                           atlasName.c_str());
            continue;
        }
        SubTexInfo info;
        info.texName = basePath + imageName;
        // Such an image would share its key with the atlas texture, and one cache entry cannot
        // hold both.
        if (info.texName == key) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "atlas %s: image %s is named like its atlas texture\n",
                           atlasName.c_str(), info.texName.c_str());
            continue;
        }
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float offset[2] = {0.0f, 0.0f};
        NumberText::scanFloats(rectText.c_str(), rect, 4);
        NumberText::scanFloats(offsetText.c_str(), offset, 2);
        // A rect holds x, y, width and height in atlas pixels; drawScale changes only the drawn
        // size, not the UVs. With imgSize 512 by 256, rect 64 32 128 64 and drawScale 0.5, the
        // size is 64 by 32, minUV is (0.125, 0.125) and maxUV is (0.375, 0.375).
        info.data.width = toPixelSize(rect[2] * drawScale);
        info.data.height = toPixelSize(rect[3] * drawScale);
        info.data.minUV = Vector2(rect[0] / atlasSize[0], rect[1] / atlasSize[1]);
        info.data.maxUV = Vector2((rect[0] + rect[2]) / atlasSize[0], (rect[1] + rect[3]) / atlasSize[1]);
        info.data.offset = Vector2(offset[0], offset[1]);
        info.data.flags = TF_HAS_OFFSET;
        infos.push_back(info);
    }

    // Both maps must be filled before getTexture below, because a deferred request reports the
    // name before it returns and _loadAtlasGotTexture then looks the images up. They use the
    // mapped key, which is the name that gets reported.
    mTextureAtlasPaths[key] = atlasName;
    mSubTexInfos[key] = infos;
    SharedPtr<Callback> gotTexture = static_pointer_cast<Callback>(SharedPtr<MemberCallback<TextureManager>>(
        new MemberCallback<TextureManager>(this, &TextureManager::_loadAtlasGotTexture)));
    // Deferred, so the atlas pixels are not read until someone asks for the texture or one of its
    // images.
    getTexture(file, gotTexture, FileManager::PP_PLATFORM_TAGS_FIRST, true);
    return true;
}

// Receives the atlas texture's cache key from reportName, turns the images stored for it into
// cached subtextures and answers those waiting for the atlas. A name with no stored images is
// ignored.
void TextureManager::_loadAtlasGotTexture(void* data)
{
    if (!data)
        return;
    const std::string name = *static_cast<std::string*>(data);
    auto infos = mSubTexInfos.find(name);
    if (infos == mSubTexInfos.end())
        return;
    // Deferred again, so this only fetches the texture object already in the cache. The local
    // pointer keeps it alive while the subtextures are made.
    SharedPtr<Texture> atlasTex = getTexture(name, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST, true);
    // Copied and erased before the loop, so the list is used once and a second report of the same
    // name adds nothing.
    const std::vector<SubTexInfo> images = infos->second;
    mSubTexInfos.erase(infos);
    for (const SubTexInfo& info : images) {
        SharedPtr<Subtexture> sub = createSubtexture(info.texName, atlasTex, info.data);
        TORVANE_ASSERT("Torvane/src/Graphics/Textures/TextureManager", info.texName != atlasTex->getFileName());
        // emplace keeps an entry that already exists: if the atlas lists an image twice, the first
        // one stays and the later one is discarded.
        mTextures.emplace(info.texName, static_pointer_cast<Texture>(sub));
        // Cached subtextures never keep their atlas alive.
        sub->parent_.reset();
        // Together with the empty parent this makes getTexture call reloadParent on the first
        // request for the image.
        sub->name_ = NO_TEXTURE;
    }
    const std::string atlasPath = mTextureAtlasPaths[name];
    // Recorded before the callbacks run, so one that asks for this atlas again is answered from
    // mLoadedAtlases instead of starting a new read.
    mLoadedAtlases[atlasPath] = atlasTex->getFileName();
    _answerAtlasCallbacks(atlasPath, atlasTex);
}

void TextureManager::_answerAtlasCallbacks(const std::string& atlasPath, SharedPtr<Texture> texture)
{
    // Taken out first: a callback may ask for the same atlas again.
    std::vector<SharedPtr<Callback>> waiting;
    auto range = mAtlasCallbacks.equal_range(atlasPath);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second)
            waiting.push_back(it->second);
    }
    // Entries with an empty callback are removed too; they only marked the read as under way.
    mAtlasCallbacks.erase(range.first, range.second);
    for (SharedPtr<Callback>& callback : waiting) {
        AtlasLoadedCallbackParameters parameters{atlasPath, texture};
        callback->invoke(&parameters);
    }
}

// Removes the atlas texture and its subtextures from the cache. Objects still held elsewhere live
// on until released, but later requests no longer find them. Returns false for an atlas that is
// unknown or still being read.
bool TextureManager::unloadTextureAtlas(const std::string& atlasPath)
{
    auto loaded = mLoadedAtlases.find(atlasPath);
    if (loaded == mLoadedAtlases.end())
        return false;
    _unloadTextureAndSubTextures(loaded->second);
    mLoadedAtlases.erase(loaded);
    return true;
}

void TextureManager::reloadTextureAtlas(const std::string& atlasPath, SharedPtr<Callback> callback)
{
    const std::string path = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(atlasPath);
    // The result is ignored on purpose: an atlas that was not loaded is simply loaded now.
    // Unloading has to come first, or loadTextureAtlas would answer with the old one.
    unloadTextureAtlas(path);
    loadTextureAtlas(path, callback);
}

// Subtextures are matched by their parent's name and whole textures by their own key, so one pass
// finds both. Continuing from the iterator that erase returns is needed because the erased one is
// no longer valid.
void TextureManager::_unloadTextureAndSubTextures(const std::string& name)
{
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        const bool isSub = it->second->textureType_ == TT_SUBTEXTURE;
        if ((isSub && static_cast<Subtexture*>(it->second.get())->parentName_ == name) ||
            (!isSub && it->first == name))
            it = mTextures.erase(it);
        else
            ++it;
    }
}

void TextureManager::loadTextureSettings(const std::string& path)
{
    SharedPtr<Callback> callback = static_pointer_cast<Callback>(SharedPtr<MemberCallback<TextureManager>>(
        new MemberCallback<TextureManager>(this, &TextureManager::_loadedTextureSettings)));
    PropertyList userData;
    FileManager::setMaxFileSize(userData, XML::MAX_DOCUMENT_SIZE);
    FileManager::getInstancePtr()->readFile(path, callback, userData, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void TextureManager::_loadedTextureSettings(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    std::unique_ptr<char[]> file(result->buffer);
    if (!file) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture settings %s not found\n", result->path.c_str());
        return;
    }
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(file.get(), result->length, "TextureSettings", doc, result->path);
    file.reset();
    if (!root) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture settings %s refused\n", result->path.c_str());
        return;
    }
    // The defaults come first wherever the file lists them, so that every
    // entry starts from them.
    for (xmlNode* child = root->children; child; child = child->next) {
        if (isElement(child, "Default")) {
            // Each Default element starts from fresh settings, so with several of them the last
            // one counts alone and nothing is merged. Entries already in mTextureSettings are not
            // changed by new defaults.
            TextureSettings defaults;
            readSettings(child, defaults);
            defaults.reloadNeeded = false;
            defaults.parametersChanged = false;
            mDefaultSettings = defaults;
        }
    }
    for (xmlNode* child = root->children; child; child = child->next) {
        if (!isElement(child, "Texture"))
            continue;
        std::string name;
        if (!readAttribute(child, "name", name)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "texture settings %s: entry without name skipped\n",
                           result->path.c_str());
            continue;
        }
        TextureSettings settings = _defaultsForNewEntry();
        // A loaded texture was read with the defaults of its time, which may
        // have left out the default premultiplication.
        settings.reloadNeeded = settings.premultiplyAlpha;
        readSettings(child, settings);
        // With no texture cached under this name there is nothing to refresh; getTexture will
        // create it from the stored settings.
        if (mTextures.find(name) == mTextures.end()) {
            settings.reloadNeeded = false;
            settings.parametersChanged = false;
        }
        setTextureSettings(name, settings);
    }
    xmlFreeDoc(doc);
    xmlCleanupMemory();
}

// Stores the settings and brings a cached texture into line at once. The extension of the name is
// ignored, so "hero.png" and "hero.pvr" share one entry. The argument is a copy, so clearing its
// flag does not reach the caller.
void TextureManager::setTextureSettings(const std::string& name, TextureSettings settings)
{
    const std::string base = StringHelper::removeExtension(name);
    SharedPtr<Texture> texture;
    for (const char* extension : mSupportedExtensions) {
        auto found = mTextures.find(base + extension);
        if (found != mTextures.end()) {
            texture = found->second;
            break;
        }
    }
    if (texture) {
        if (settings.reloadNeeded) {
            // Cleared before the settings are stored below, otherwise the next getTexture would
            // repeat the reload done here.
            settings.reloadNeeded = false;
            texture->settings_ = settings;
            texture->_applySettings();
            texture->reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST);
        }
        texture->settings_ = settings;
        texture->_applySettings();
    }
    mTextureSettings[base] = settings;
}

// Adds an entry with the defaults if there is none; emplace leaves an existing one as it is. The
// caller gets a copy, so changes take effect only through setTextureSettings.
TextureSettings TextureManager::getTextureSettings(const std::string& name)
{
    return mTextureSettings.emplace(StringHelper::removeExtension(name), _defaultsForNewEntry()).first->second;
}

// The flags describe what a loaded texture still needs, so a new entry must start without them.
TextureSettings TextureManager::_defaultsForNewEntry() const
{
    TextureSettings settings = mDefaultSettings;
    settings.reloadNeeded = false;
    settings.parametersChanged = false;
    return settings;
}

// Puts a newly loaded texture object in the cache in place of the old one. Code that still holds
// the old object keeps it and has to request the name again to get the new one. For a subtexture
// only its parent is reloaded.
void TextureManager::reloadTextureFromDisk(const std::string& name, SharedPtr<Callback> callback)
{
    const std::string key = _cacheKey(name);
    auto cached = mTextures.find(key);
    if (cached == mTextures.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "cannot reload texture %s: it is not loaded\n",
                       name.c_str());
        if (callback)
            callback->invoke(nullptr);
        return;
    }
    SharedPtr<Texture> old = cached->second;
    if (old->textureType_ == TT_SUBTEXTURE) {
        static_cast<Subtexture*>(old.get())->reloadParent(callback);
        return;
    }
    // Taken from the texture itself, so it is reloaded as it was last set up, whatever
    // mTextureSettings holds now.
    TextureSettings settings = old->settings_;
    settings.reloadNeeded = false;
    settings.parametersChanged = false;
    SharedPtr<Texture2D> texture = createTexture2D(key, settings);
    cached->second = static_pointer_cast<Texture>(texture);
    texture->loadFromFile(callback, FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Drops only the cache's reference; the stored settings stay and apply when the texture is
// requested again.
void TextureManager::clearTexture(std::string name)
{
    mTextures.erase(_cacheKey(name));
}

void TextureManager::memoryWarning(bool all)
{
    if (ignoreMemoryWarning) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "memory warning ignored: ignoreMemoryWarning is set\n");
        return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Memory Warning (%d) cache count: %ld\n", all ? 1 : 0,
                   static_cast<long>(mTextures.size()));
    // Must come before the removal. An atlas texture whose two unused subtextures both hold it has
    // a use count of 3 and would be kept; once they let go, the count is 1 and it can be removed.
    _clearSubtextureParents();
    _removeUnusedTextures(all);
    GraphicsGL::clearTextureBindings();
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Cache count after warning: %ld\n",
                   static_cast<long>(mTextures.size()));
}

void TextureManager::_clearSubtextureParents()
{
    for (auto& entry : mTextures) {
        // A use count of 1 means that only the cache holds the subtexture. Those in use elsewhere
        // keep their parent, and thereby their atlas texture.
        if (entry.second->textureType_ != TT_SUBTEXTURE || entry.second.useCount() != 1)
            continue;
        auto* sub = static_cast<Subtexture*>(entry.second.get());
        sub->parent_.reset();
        sub->name_ = NO_TEXTURE;
    }
}

// Removes whole textures that only the cache holds; with all set, even those marked
// alwaysInMemory. Subtextures stay, because their rectangles are kept nowhere else once the atlas
// is loaded and getTexture could not rebuild them by name.
void TextureManager::_removeUnusedTextures(bool all)
{
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        const Texture& texture = *it->second;
        if (texture.textureType_ != TT_SUBTEXTURE && it->second.useCount() == 1 &&
            (all || !texture.settings_.alwaysInMemory)) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Unloading %s\n", it->first.c_str());
            it = mTextures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureManager::invalidateTextures(bool clearGlMem)
{
    for (auto& entry : mTextures) {
        if (clearGlMem)
            entry.second->clearGlMem();
        entry.second->invalidate();
    }
    // Starts the next round of reloadNextInvalidTexture at the first entry.
    mReloadCursor = 0;
}

// Uses the same test as reloadNextInvalidTexture, so subtextures are left out of both; they depend
// on their parent.
int64_t TextureManager::countInvalidateTextures() const
{
    int64_t count = 0;
    for (const auto& entry : mTextures) {
        if (entry.second->textureType_ != TT_SUBTEXTURE && entry.second->name_ == NO_TEXTURE)
            ++count;
    }
    return count;
}

// Reloads at most one texture per call, so a caller can spread the work, and returns false when it
// finds none from the cursor onwards. invalidateTextures has to run first for a new round, since
// it resets the cursor.
bool TextureManager::reloadNextInvalidTexture()
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Validating texture: %i", static_cast<int>(mReloadCursor));
    if (mReloadCursor >= mTextures.size())
        return false;
    // The cursor is a position, not an iterator, so it survives entries being erased between
    // calls. The check above keeps the step within the map.
    auto it = std::next(mTextures.begin(), static_cast<long>(mReloadCursor));
    ++mReloadCursor;
    for (; it != mTextures.end(); ++it) {
        if (it->second->textureType_ != TT_SUBTEXTURE && it->second->name_ == NO_TEXTURE)
            break;
    }
    if (it == mTextures.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Leaving reloadNextInvalidTexture");
        return false;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Getting texture!");
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Reloading texture: %s", it->first.c_str());
    // The extra reference keeps the texture alive if its cache entry is removed or replaced during
    // the reload.
    SharedPtr<Texture> texture = it->second;
    texture->reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS_FIRST);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Leaving reloadNextInvalidTexture");
    return true;
}

// Gives subtextures in use outside the cache their parent again. They are collected first because
// a reload may add to mTextures during the loop, and each count is read before the list adds its
// own reference.
void TextureManager::reloadSubTextures()
{
    std::vector<std::pair<std::string, SharedPtr<Texture>>> held;
    for (auto& entry : mTextures) {
        if (entry.second->textureType_ == TT_SUBTEXTURE && entry.second.useCount() != 1)
            held.emplace_back(entry.first, entry.second);
    }
    for (auto& entry : held) {
        static_cast<Subtexture*>(entry.second.get())->reloadParent(SharedPtr<Callback>());
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Reloading parent for: %s\n", entry.first.c_str());
    }
}

} // namespace Torvane
