/*
 * Loads the main menu's widget layout and fills in what depends on the player's data, the date and
 * the language. The load ends in _finishedLoadingWidgets, which records the sizes the pop
 * animations start from, shows earned icons, creates the television sprite and sets the timers
 * that _updateMenu runs. Widgets are found by number, and a missing one is skipped. The sprite's
 * event callback and the frame update together keep the television changing clips.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Screens/Menus/LocalisedImage.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Widgets/SiblingButtons.h"

#include <string>
#include <vector>

namespace Rururuvo {

using namespace MainMenuSupport;

void Screen_MainMenu::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_MainMenu-Lite.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_MainMenu>(this, &Screen_MainMenu::_finishedLoadingWidgets)));
}

// The argument is a WidgetLoadResult. On failure it returns before any size, sprite or timer is
// set up.
void Screen_MainMenu::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "/Data/SN_MainMenu-Lite.xml did not load; the menu has no buttons\n");
        return;
    }

    auto* logo = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(201));
    // The path stays empty when widget 201 is not a label or has no texture, and then no file is
    // looked up.
    const std::string localised = logo && logo->mBGTexture ? localisedImagePath(logo->mBGTexture->getFileName()) : "";
    if (!localised.empty()) {
        Torvane::FileManager::getInstancePtr()->fileExists(
            localised,
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<Screen_MainMenu>(this, &Screen_MainMenu::_fileExistsCallback)),
            list({{kLocalisedTextureKey, Torvane::Property(1)}}), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
    }

    // The flag is up only during the send, because messageRx accepts a version string only while
    // it is set. An answer that comes after the send returns is not taken.
    mAwaitingVersion = true;
    send(MID_RequestVersionString, list({{"verbose", Torvane::Property(1)}}));
    mAwaitingVersion = false;

    // These sizes are taken before any pop changes them, as _updatePops scales from them. The
    // first icon's size serves for all pack icons.
    if (Torvane::Widget* title = mWidgetMgr->getWidget(52))
        mTitleSize = title->getSize();
    if (Torvane::Widget* firstIcon = mWidgetMgr->getWidget(1000))
        mPackIconSize = firstIcon->getSize();

    _showPerfectPackIcons();
    _showWishLevel();
    // The developer buttons read as one row.
    SiblingButtons::shareTextScale({dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(5)),
                                    dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(6)),
                                    dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(100))});

    if (Torvane::Widget* rewardZone = mWidgetMgr->getWidget(53))
        rewardZone->mVisible = false;
    // Negative keeps the reward zone's animation idle until the host reports the zone ready.
    mRewardZoneTime = -1.0f;
    _loadSprites();
    mRewardPromptOpen = false;
    mAdZonePollTimer = 1.0f;
}

// Shows the icon of each pack in which the player holds three stars for every level. The icon's
// number follows the row order of the query, so the third pack uses widget 1002; changing the
// filter shifts the icons.
void Screen_MainMenu::_showPerfectPackIcons()
{
    std::vector<std::string> packs;
    {
        // The names are gathered first, so this iterator is gone before the queries for each pack
        // run.
        Torvane::DatabaseIterator rows("PackName", "LevelPackInfo", "PackType = 0 AND ID >= 0");
        while (rows.next())
            packs.push_back(rows.getStringAtIndex(0));
    }
    for (size_t i = 0; i < packs.size(); ++i) {
        const Torvane::DatabaseValues pack{Torvane::DatabaseValue(packs[i])};
        const int stars = GameSettings::sumLevelStars("PackName=?", pack);
        const int levels = Torvane::DatabaseManager::numResults("ID", "LevelInfo", "PackName=?", pack);
        // A pack of 20 levels needs 60 stars. Without the check on levels, an empty pack would
        // pass as 0 >= 0.
        if (levels > 0 && stars >= 3 * levels)
            if (Torvane::Widget* icon = mWidgetMgr->getWidget(1000 + static_cast<int>(i)))
                icon->mVisible = true;
    }
    mNumPackIcons = static_cast<int>(packs.size());
}

// Shows widget 600 only between the level's start and end dates, which are read as Unix seconds.
// Without the row, or outside the dates, the widget keeps the visibility the layout gave it.
void Screen_MainMenu::_showWishLevel()
{
    Torvane::DatabaseIterator row("strftime('%s', StartDate), strftime('%s', EndDate)", "LevelInfo",
                                  "Name='LN_MAKE_A_WISH'");
    if (!row.next())
        return;
    if (Torvane::DateTime::hasDatePassedUnixTime(static_cast<long>(row.getLongAtIndex(0))) &&
        !Torvane::DateTime::hasDatePassedUnixTime(static_cast<long>(row.getLongAtIndex(1))))
        if (Torvane::Widget* wish = mWidgetMgr->getWidget(600))
            wish->mVisible = true;
}

void Screen_MainMenu::_fileExistsCallback(void* params)
{
    showFoundLocalisedImage(params, *mWidgetMgr, 201);
}

void Screen_MainMenu::_loadSprites()
{
    Torvane::Widget* television = mWidgetMgr->getWidget(50);
    if (!television)
        return;
    // Frees the sprite of an earlier load; deleting null does nothing.
    delete mTVSprite;
    mTVSprite = new Torvane::Sprite("TVAnimation", television->getWorldPosition(), television->getWorldAngle(),
                                    Torvane::Vector2(1.0f, 1.0f), 0);
    mTVSprite->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_MainMenu>(this, &Screen_MainMenu::_spriteAnimationEventCallback));
    mTVSprite->loadFromXML("/Sprites/whatsontv.sprite", Torvane::SharedPtr<Torvane::Callback>());

    const Torvane::Vector2 screenSize = television->getSize();
    const Torvane::Vector2 frame = mTVSprite->getCurrentSize();
    // Guards the division below. A widget 200 high and a frame 100 high give 0.329 * 200 / 100 =
    // 0.658.
    if (frame.y > 0.0f) {
        const float scale = 0.329f * screenSize.y / frame.y;
        mTVSprite->setLocalScale(Torvane::Vector2(scale, scale));
    } else {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "/Sprites/whatsontv.sprite has no frame to size the television by\n");
    }
    // Read after the scale is set, so the offsets follow the size shown. At 80 by 60 they are 52
    // and 136.5, counted from half a widget size back from the television's position.
    const Torvane::Vector2 shown = frame * mTVSprite->getWorldScale();
    mTVSprite->setLocalPosition(television->getWorldPosition() - screenSize * 0.5f +
                                Torvane::Vector2(0.65f * shown.x, 2.275f * shown.y));
    mTVSprite->mVisible = true;
    mTVSprite->setLayer(television->getLayer() - 1);
    // Starts the first two second wait in _updateMenu.
    mTVAnimationTimer = 0.0f;
    mTVAnimationPending = true;
}

// Only event 4 starts the wait for another clip; the sprite's other events are ignored.
void Screen_MainMenu::_spriteAnimationEventCallback(void* event)
{
    if (static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event)->event == 4) {
        mTVAnimationPending = true;
        mTVAnimationTimer = 0.0f;
    }
}

} // namespace Rururuvo
