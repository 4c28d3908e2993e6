/*
 * Copies a pack's grey mode from the database into GameSettings, then writes that mode and five
 * parsed weights into the texture manager's settings of each gameplay texture. The mode is settled
 * first because the loop compares every texture against it.
 */
#include "Screens/Choosers/PackGreyscaleLook.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Textures/TextureManager.h"

#include <cstdio>

namespace Rururuvo {

float PackGreyscaleLook::parseWeight(const char* text)
{
    float value = 0.0f;
    // A null text is caught before sscanf would read it.
    if (!text || std::sscanf(text, "%f", &value) != 1)
        return 0.0f;
    return value;
}

void PackGreyscaleLook::apply(const std::string& packName)
{
    {
        Torvane::DatabaseIterator row("GrayType", "LevelPackInfo", "PackName=?", "",
                                      Torvane::DatabaseValues{packName});
        if (row.next())
            GameSettings::greyscaleMode = row.getBoolAtIndex(0);
    }
    Torvane::TextureManager* textures = Torvane::TextureManager::getManager();
    for (const RururuvoConstants::GameplayTextureRow& row : RururuvoConstants::GameplayTextures) {
        Torvane::TextureSettings settings = textures->getTextureSettings(row.path);
        // A reload is requested when the mode really changes, say from plain to weighted; a
        // texture already in the right mode gets its numbers rewritten without this request.
        if (settings.weightedGreyscale != GameSettings::greyscaleMode) {
            settings.weightedGreyscale = GameSettings::greyscaleMode;
            settings.reloadNeeded = true;
        }
        settings.greyscaleWeights[0] = parseWeight(row.values[0]);
        settings.greyscaleWeights[1] = parseWeight(row.values[1]);
        settings.greyscaleWeights[2] = parseWeight(row.values[2]);
        settings.greyscaleExtra = parseWeight(row.values[3]);
        settings.greyscaleScale = parseWeight(row.values[4]);
        textures->setTextureSettings(row.path, settings);
    }
}

} // namespace Rururuvo
