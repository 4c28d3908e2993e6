#pragma once

#include <string>

namespace Rururuvo {

// The grey look of a pack: the pack's GrayType row decides whether the
// textures of play are loaded in weighted greyscale. The level grid and the
// level screen set it up the same way, before their textures load.
class PackGreyscaleLook {
public:
    PackGreyscaleLook() = delete;

    // With a LevelPackInfo row for the pack, GameSettings::greyscaleMode takes
    // its GrayType (without a row the mode stays); then every texture of play
    // gets the mode and its weights in the texture manager's settings.
    static void apply(const std::string& packName);
    // The leading number of the text as "%f" reads it; 0 when there is none.
    static float parseWeight(const char* text);
};

} // namespace Rururuvo
