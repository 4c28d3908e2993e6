/*
 * Chooses curtain, tile and lighting for the current level pack. The pack's database row supplies
 * the names, later rules replace the curtain's name, and the textures are loaded at the end from
 * whatever names remain. Without a pack name, the plain curtain is set on the first curtain only.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"

namespace Rururuvo {

namespace {

const char* const kWinterCurtains[4] = {"shower_curtain_01_WINTER_2011", "shower_curtain_03_WINTER_2011",
                                        "shower_curtain_02_WINTER_2011", "shower_curtain_04_WINTER_2011"};

} // namespace

void Screen_Popup::_applyPackLook()
{
    const std::string& pack = GameSettings::currentLevelPackName;
    if (pack.empty()) {
        mCurtainName = "shower_curtain_01";
        mCurtains[0].setTexture(_texture("/Textures/shower_curtain_01.png"));
        return;
    }
    // Secret and bonus levels borrow the row of LP_ONE, except in LP_BONUS_DRASKEL, which uses its
    // own.
    const bool special =
        (GameSettings::currentLevelIsSecret || GameSettings::currentLevelIsBonus) && pack != "LP_BONUS_DRASKEL";
    Torvane::DatabaseIterator row("CurtainTexture, TileTexture, LightingColor", "LevelPackInfo", "PackName = ?", "",
                                  Torvane::DatabaseValues{special ? std::string("LP_ONE") : pack});
    if (row.next()) {
        mCurtainName = row.getStringAtIndex(0);
        mPackTileTexture = row.getStringAtIndex(1);
        mLightingColor = Torvane::Color(255, 255, 255, 255);
        if (mLayout == LAYOUT_STANDARD && !mPackTileTexture.empty())
            mLightingTexture = _texture("/Textures/" + mPackTileTexture + "_lighting.png");
    }
    // The order decides here: the mystery pattern replaces the bonus curtain, and the winter theme
    // replaces both.
    if (special)
        mCurtainName = "shower_curtain_bonus";
    if (mLayout == LAYOUT_MYSTERY)
        mCurtainName = "pattern_magic_curtain";
    if (GameSettings::themeSuffix == "WINTER_2012") {
        if (GameSettings::currentLevelIsSecret || GameSettings::currentLevelIsBonus) {
            mCurtainName = "shower_curtain_bonus_WINTER_2011";
        } else {
            mCurtainName = kWinterCurtains[m_CurrentWinterCurtainID];
            // Each call for an ordinary level in the winter theme takes the next curtain and
            // starts over after the fourth, which keeps the index within the table.
            m_CurrentWinterCurtainID = (m_CurrentWinterCurtainID + 1) % 4;
        }
    }
    // Without a pack row there is no tile and no curtain image to ask for.
    if (Torvane::Widget_Label* tile = _label(23))
        if (!mPackTileTexture.empty())
            tile->setBGTexture(_texture("/Textures/" + mPackTileTexture + ".jpg"));
    if (mCurtainName.empty())
        return;
    for (int i = 0; i < mNumCurtains; ++i)
        mCurtains[i].setTexture(_texture("/Textures/" + mCurtainName + ".png"));
}

} // namespace Rururuvo
