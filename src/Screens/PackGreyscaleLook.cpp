/*
 * Switches a fixed set of gameplay textures between coloured and weighted greyscale drawing to
 * suit a level pack. The pack's database row sets the global greyscale mode, and that mode,
 * together with the weights parsed from a table, is then written into the texture manager's
 * settings for each listed path. The mode outlives the call, because it is kept in GameSettings.
 */
#include "Screens/PackGreyscaleLook.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"

#include <cstdio>

namespace Rururuvo {

namespace {

struct GreyTexture {
    const char* path;
    // In the order apply reads them: three channel weights, then the extra term, then the scale.
    // They stay text until parseWeight converts them.
    const char* values[5];
};

// Terrain fills, backdrops, end caps and fluid colours: the textures of play.
const GreyTexture kTexturesOfPlay[] = {
    {"/Textures/dirt.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock_hilight.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/rock_shadow.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_1.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_2.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/ALGAE_S4_3.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/bg_tile.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/bg_tile_bright.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/MD_stars_level_tile.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/Endcap-01.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/level_end_cap.jpg", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color_gpu1.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_color.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_color_ooze.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_murk.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/water_alpha.png", {"0.3", "0.59", "0.11", "0", "1"}},
    {"/Textures/steam_alpha.png", {"0.3", "0.59", "0.11", "0", "1"}},
};

} // namespace

float PackGreyscaleLook::parseWeight(const char* text)
{
    float value = 0.0f;
    if (!text || std::sscanf(text, "%f", &value) != 1)
        return 0.0f;
    return value;
}

// Must run after the database can be queried; each call rewrites the settings of the whole table.
void PackGreyscaleLook::apply(const std::string& packName)
{
    {
        Torvane::DatabaseIterator row("GrayType", "LevelPackInfo", "PackName=?", "",
                                      Torvane::DatabaseValues{packName});
        // A pack with no row leaves the mode as the previous call or other code set it.
        if (row.next())
            GameSettings::greyscaleMode = row.getBoolAtIndex(0);
    }
    Torvane::TextureManager* textures = Torvane::TextureManager::getManager();
    for (const GreyTexture& row : kTexturesOfPlay) {
        Torvane::TextureSettings settings = textures->getTextureSettings(row.path);
        // The reload is requested only when the mode differs, so applying a second pack of the
        // same mode does not flag the textures again.
        if (settings.weightedGreyscale != GameSettings::greyscaleMode) {
            settings.weightedGreyscale = GameSettings::greyscaleMode;
            settings.reloadNeeded = true;
        }
        settings.greyscaleWeights[0] = parseWeight(row.values[0]);
        settings.greyscaleWeights[1] = parseWeight(row.values[1]);
        settings.greyscaleWeights[2] = parseWeight(row.values[2]);
        settings.greyscaleExtra = parseWeight(row.values[3]);
        settings.greyscaleScale = parseWeight(row.values[4]);
        // The settings were edited in a local copy, so they take effect only once handed back.
        textures->setTextureSettings(row.path, settings);
    }
}

} // namespace Rururuvo
