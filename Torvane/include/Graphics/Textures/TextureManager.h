#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureData.h"
#include "Graphics/Textures/TextureSettings.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvane {

// The process-wide owner of file textures: a cache keyed by name, the
// per-texture load settings, image-list atlases whose pixels load on first
// use, memory sweeps and the reload sequence after a context loss.
//
// getTexture's callback receives a pointer to the cache name (std::string),
// or null when the texture could not be loaded. An atlas callback receives
// AtlasLoadedCallbackParameters, whose texture is empty when the atlas file
// is missing or malformed; such an atlas may be asked for again later.
class TextureManager {
public:
    struct SubTexInfo {
        std::string texName;
        TextureData data;
    };

    struct AtlasLoadedCallbackParameters {
        std::string atlasName;
        SharedPtr<Texture> texture;
    };

    static TextureManager* getManager();
    // Empties the cache, the settings and every atlas record; for tests.
    static void reset();

    SharedPtr<Texture> getTexture(const std::string& name, SharedPtr<Callback> callback,
                                  FileManager::PlatformPolicy policy, bool deferLoad);

    void loadTextureAtlas(const std::string& atlasPath, SharedPtr<Callback> callback);
    void reloadTextureAtlas(const std::string& atlasPath, SharedPtr<Callback> callback);
    bool unloadTextureAtlas(const std::string& atlasPath);

    void loadTextureSettings(const std::string& path);
    void setTextureSettings(const std::string& name, TextureSettings settings);
    TextureSettings getTextureSettings(const std::string& name);

    // Reads the texture's file again into a new texture with the old one's
    // settings; holders of the old texture keep it.
    void reloadTextureFromDisk(const std::string& name, SharedPtr<Callback> callback);
    void clearTexture(std::string name);

    // Drops what only the cache holds (alwaysInMemory textures only when
    // `all` is set).
    void memoryWarning(bool all);

    // After a context loss: memoryWarning(false), invalidateTextures(true);
    // then countInvalidateTextures() once, reloadNextInvalidTexture() once a
    // frame until it returns false, then reloadSubTextures().
    void invalidateTextures(bool clearGlMem);
    int64_t countInvalidateTextures() const;
    bool reloadNextInvalidTexture();
    void reloadSubTextures();

    std::map<std::string, SharedPtr<Texture>> mTextures;
    uint64_t mReloadCursor;
    std::map<std::string, TextureSettings> mTextureSettings;
    // What a texture without an entry of its own loads with, and what every
    // entry of a settings file starts from; a settings file's Default element
    // sets it. Textures already loaded keep their pixels.
    TextureSettings mDefaultSettings;
    bool ignoreMemoryWarning;
    std::map<std::string, std::vector<SubTexInfo>> mSubTexInfos;
    std::map<std::string, std::string> mLoadedAtlases;
    std::map<std::string, std::string> mTextureAtlasPaths;
    std::multimap<std::string, SharedPtr<Callback>> mAtlasCallbacks;

    static const char* const mSupportedExtensions[3];

private:
    TextureManager();

    void _loadedTextureAtlas(void* result);
    bool _loadImageList(_xmlDoc* doc, _xmlNode* root, const std::string& atlasName);
    void _loadAtlasGotTexture(void* name);
    void _loadedTextureSettings(void* result);
    TextureSettings _defaultsForNewEntry() const;
    static bool _isTextureSupported(const std::string& ext);
    void _unloadTextureAndSubTextures(const std::string& name);
    void _clearSubtextureParents();
    void _removeUnusedTextures(bool all);

    std::string _cacheKey(const std::string& name) const;
    void _reloadSiblingParents(const std::string& parentName);
    void _answerAtlasCallbacks(const std::string& atlasPath, SharedPtr<Texture> texture);

    static TextureManager* inst_;
};

} // namespace Torvane
