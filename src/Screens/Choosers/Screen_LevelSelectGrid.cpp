/*
 * Fills the level grid of the current pack once its layout has loaded. _finishedLoadingWidgets
 * drives it in a fixed order: the first button's look is copied to the others, the chest is built
 * if the storyline has one, then the LevelInfo rows are read and each dresses one button. Row
 * position ties the data together: row i uses the button FIRST_LEVEL_BUTTON + i and adds one entry
 * each to mLevelNames, mLevelFiles and mLevelUnlocked. Star totals, title, pack art and storyline
 * decorations are separate steps that look up their own widgets and skip those the layout lacks.
 */
#include "Screens/Choosers/Screen_LevelSelect.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Effects/SeaweedStrand.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"

#include <cmath>

namespace Rururuvo {

namespace {

// The integers in this block are widget ids handed to getWidget or _button, so each must match an
// id in the layout.
const int kBonusSlot = 30;
const int kStarLabel = 2;
const int kBackdrop = 100;
const int kTitle = 110;
const int kShareTweet = 200;
const int kShareFacebook = 201;
const int kMarkTemplate = 500;
const int kListToggle = 700;
const int kChestFront = 3021;
const int kChestLid = 3022;
const int kBonusRiseStart = 3023;
const int kBonusRiseEnd = 3024;
const int kLighting = 4000;
const int kTieInVideo = 6000;
// 180 divided by pi.
const float kRadiansToDegrees = 57.295776f;

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// Yields whole steps up to 10000, so a caller that multiplies by 0.0001 gets a fraction up to and
// including 1.
float draw10001()
{
    return static_cast<float>(Torvane::Random::next() % 10001);
}

bool onTablet()
{
    return (Torvane::PlatformManager::getInstancePtr()->mPlatformFlags & Torvane::PlatformManager::FAMILY_TABLET) != 0;
}

// Height over width of a texture's picture; 1 while its size is unknown.
float aspectOf(const Torvane::SharedPtr<Torvane::Texture>& picture)
{
    // Rejecting sizes of zero or less also keeps the division below from dividing by zero.
    if (!picture || picture->contentSize_.x <= 0.0f || picture->contentSize_.y <= 0.0f)
        return 1.0f;
    return picture->contentSize_.y / picture->contentSize_.x;
}

} // namespace

// Runs as the callback of the layout load. A failed load stops here, because every later step
// looks up widgets from that layout.
void Screen_LevelSelect::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_LevelSelect: the layout did not load; no level grid\n");
        return;
    }
    const std::string& pack = GameSettings::currentLevelPackName;
    const int storyline = GameSettings::currentStoryline;

    _dressButtonTemplate();
    // The chest has to exist before the list is read: _dressBonusRow plays its animations and
    // gives up early when either chest sprite is null.
    if (storyline == RururuvoConstants::ST_LOST_LEVELS)
        _buildChest();
    _loadLevelList();

    if (GameSettings::currentLevelPackIndex != -1) {
        _dressPackArt();
        // Mystery packs give one star per level.
        const int stars = GameSettings::sumLevelStars("PackName = ?", Torvane::DatabaseValues{pack});
        const int levels = Torvane::DatabaseManager::numResults("Stars", "LevelInfo", "PackName = ?",
                                                                Torvane::DatabaseValues{pack});
        // With 20 levels the pack is complete at 60 stars, or at 20 if its name contains _MYSTERY.
        const bool complete =
            stars >= 3 * levels || (stars >= levels && pack.find("_MYSTERY") != std::string::npos);
        if (complete) {
            // For a complete pack the share buttons are left as they are and the host is asked
            // about both services; otherwise both buttons are hidden.
            _send(MID_RequestTwitterAvailable);
            _send(MID_RequestFacebookAvailable);
        } else {
            for (int id : {kShareTweet, kShareFacebook})
                if (Torvane::Widget* share = mWidgetMgr->getWidget(id))
                    share->mVisible = false;
        }
    }
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "Level pack %s, %i\n", pack.c_str(),
                            GameSettings::currentLevelPackIndex);

    // _loadLevelList returns early for an empty pack name, before its own loop that hides spare
    // buttons, so all of them are hidden here.
    if (pack.empty())
        for (int i = 0; i < LEVEL_BUTTON_COUNT; ++i)
            if (Torvane::Widget* button = mWidgetMgr->getWidget(FIRST_LEVEL_BUTTON + i))
                button->mVisible = false;

    _showStarCount();
    _showTitle();

    // The two bands scroll sideways at different rates, the second at half the speed of the first.
    if (auto* band = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(102)))
        band->setTileAnimation(Torvane::Vector2(0.001f, 0.0f));
    if (auto* band = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(103)))
        band->setTileAnimation(Torvane::Vector2(0.0005f, 0.0f));

    if (Torvane::Widget_PushButton* toggle = _button(kListToggle)) {
        toggle->mText = Torvane::TextManager::getString("TEXT");
        toggle->_resizeFont();
    }
    if (Torvane::Widget_PushButton* share = _button(kShareTweet))
        mShareButtonTextColor = share->mTextColor;

    if (storyline == RururuvoConstants::ST_LOST_LEVELS)
        _buildLostDecorations();

    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    // The video widget stays visible for this one language setting and is hidden for all others.
    if (language != Torvane::LANGUAGE_ENGLISH_NTSC)
        if (Torvane::Widget* video = mWidgetMgr->getWidget(kTieInVideo))
            video->mVisible = false;
}

// Makes the grid uniform by treating button 10 as the model and copying its size, layer, texture,
// colours, offsets and padding to the remaining ids, 11 to 29. It runs before any row is dressed,
// since it would overwrite the star textures set for individual levels.
void Screen_LevelSelect::_dressButtonTemplate()
{
    Torvane::Widget_PushButton* look = _button(FIRST_LEVEL_BUTTON);
    if (!look) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_LevelSelect: the layout lacks level button 10\n");
        return;
    }
    mButtonSize = _onScreenSize(look);
    // The digit is there only while the font is fitted, so that mButtonTextScale records the scale
    // of a real number. The text is cleared after that, which leaves locked levels without a
    // number.
    look->mText = "1";
    look->_resizeFont();
    mButtonTextScale = look->mTextScale;
    look->mText = "";
    look->_resizeFont();

    for (int id = FIRST_LEVEL_BUTTON + 1; id < FIRST_LEVEL_BUTTON + LEVEL_BUTTON_COUNT; ++id) {
        Torvane::Widget_PushButton* button = _button(id);
        if (!button)
            continue;
        button->setBaseSize(look->mBaseSize);
        button->setLayer(look->getLayer());
        button->mNormalTexture = look->mNormalTexture;
        button->_applyTile();
        button->mTextColor = look->mTextColor;
        button->mTextOffset = look->mTextOffset;
        button->mTextHighlightOffset = look->mTextHighlightOffset;
        button->mEdgePaddingH = look->mEdgePaddingH;
        button->mEdgePaddingV = look->mEdgePaddingV;
        button->_resizeFont();
        button->setFont("outlined");
        button->mReactOnDown = look->mReactOnDown;
    }
    mButtonTextColor = look->mTextColor;
}

// Places the lid and the front as two sprites on two anchor widgets. If either anchor is missing
// neither sprite is made, and the code that uses the chest checks for null.
void Screen_LevelSelect::_buildChest()
{
    Torvane::Widget* frontAnchor = mWidgetMgr->getWidget(kChestFront);
    Torvane::Widget* lidAnchor = mWidgetMgr->getWidget(kChestLid);
    if (!frontAnchor || !lidAnchor) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_LevelSelect: the lost levels' layout lacks the chest anchors\n");
        return;
    }
    mChestLid = new Torvane::Sprite("treasureLid", lidAnchor->getWorldPosition(), 0.0f, Torvane::Vector2(1.0f, 1.0f), 0);
    mChestLid->loadFromXML(mTreasureLidSprite, Torvane::SharedPtr<Torvane::Callback>());
    mChestLid->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_LevelSelect>(
        this, &Screen_LevelSelect::_treasureSpriteAnimationEventCallback));
    // The marker goes on the lid's Open animation because the lid is the sprite whose
    // mEventCallback was set just above.
    if (Torvane::SharedPtr<Torvane::SpriteAnimation> open = mChestLid->getAnimation("Open"))
        open->addMarkerEvent(0.3667f, 0);
    mChestFront =
        new Torvane::Sprite("treasureFront", frontAnchor->getWorldPosition(), 0.0f, Torvane::Vector2(1.0f, 1.0f), 0);
    mChestFront->loadFromXML(mTreasureBodySprite, Torvane::SharedPtr<Torvane::Callback>());
    mChestLid->setLayer(lidAnchor->getLayer());
    mChestFront->setLayer(frontAnchor->getLayer());

    Torvane::SharedPtr<Torvane::SpriteAnimation> frontOpen = mChestFront->getAnimation("Open");
    // Without an Open animation the width is 0, and the sprites keep the scale of 1 they were
    // created with.
    const float frameWidth = frontOpen ? frontOpen->getFrameSize().x : 0.0f;
    if (frameWidth > 0.0f) {
        // Both parts take the scale measured from the front, so they stay in proportion. An anchor
        // 300 wide on screen and a frame 600 wide give 0.5.
        const float scale = _onScreenSize(frontAnchor).x / frameWidth;
        mChestLid->setLocalScale(Torvane::Vector2(scale, scale));
        mChestFront->setLocalScale(Torvane::Vector2(scale, scale));
    }
}

// Reads the pack row by row and decides for each level whether it is open, locked or newly opened
// by date. Every path through the loop body adds exactly one value to mLevelUnlocked, which keeps
// it in step with the names and files.
void Screen_LevelSelect::_loadLevelList()
{
    GameSettings::mLevelList.clear();
    const std::string& pack = GameSettings::currentLevelPackName;
    if (pack.empty()) {
        // With no pack name there are no rows to query, so the listing is requested instead and
        // the database part is skipped.
        _requestFolderListing();
        return;
    }
    if (Torvane::Widget* icons = mWidgetMgr->getWidget(0))
        icons->mVisible = false;

    // The reads below use column positions, so a change to this list must be matched there.
    // strftime('%s') turns the dates into Unix seconds that can be compared as numbers. ID sets
    // the order; IsBonus only separates rows with the same ID.
    Torvane::DatabaseIterator rows("Name, Filename, Stars, Unlocked, CollectibleFound, Type, strftime('%s', "
                                   "StartDate), strftime('%s', EndDate), Available, IsBonus",
                                   "LevelInfo", "PackName = ?", "ID ASC, IsBonus ASC", Torvane::DatabaseValues{pack});
    int count = 0;
    bool giftMade = false;
    while (rows.next()) {
        const int i = count;
        if (i >= LEVEL_BUTTON_COUNT) {
            // The grid has twenty buttons; the rest of the pack cannot be shown.
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_LevelSelect: pack %s has more than %d levels; the rest are not listed\n",
                                    pack.c_str(), LEVEL_BUTTON_COUNT);
            break;
        }
        // Counted before the branches that continue, so a level locked by date still takes up its
        // own button.
        ++count;
        const std::string name = rows.getStringAtIndex(0);
        mLevelNames.push_back(name);
        mLevelFiles.push_back(rows.getStringAtIndex(1));
        const int stars = GameSettings::countedStars(rows.getLongAtIndex(2));
        bool unlocked = ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) != 0;
        const int collectibleFound =
            static_cast<int>(ProgressValue::read(ProgressValue::PV_COLLECTIBLE, rows, 4));
        const int type = rows.getIntAtIndex(5);
        const long long start = rows.getLongAtIndex(6);
        const long long end = rows.getLongAtIndex(7);
        const bool isBonus = rows.getBoolAtIndex(9);

        // Must come before unlocked is used below: the call takes it by reference and turns it
        // true when the bonus level has just been earned.
        if (isBonus)
            _dressBonusRow(i, name, unlocked);

        // Type 2 levels open by date. Before the start the row is recorded as locked and shows a
        // calendar icon; otherwise the unlock is stored by level name and a gift is laid over the
        // button.
        if (type == 2 && !unlocked) {
            const long long now = Torvane::DateTime::getCurrentUnixLocalTime();
            if (now < start) {
                mLevelUnlocked.push_back(false);
                _giveCalendarIcon(i);
                continue;
            }
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK_BY_NAME, Torvane::DatabaseValues{name});
            _putGiftOver(i);
            giftMade = true;
            mLevelUnlocked.push_back(true);
            _dressUnlockedButton(i, stars, collectibleFound);
            if (Torvane::Widget_PushButton* button = _button(FIRST_LEVEL_BUTTON + i)) {
                // Shrinking to nothing comes last. _putGiftOver measures the button to scale the
                // gift, and _dressUnlockedButton fits the text again, which could replace a text
                // scale of 0 set earlier.
                button->setBaseSize(Torvane::Vector2(0.0f, 0.0f));
                button->mTextScale = 0.0f;
            }
            continue;
        }
        // An end of 0 counts as no end date. The end second itself is already too late: with an
        // end of 1000 the level is open at 999 and locked at 1000.
        if (type == 2 && end != 0 && Torvane::DateTime::getCurrentUnixLocalTime() >= end) {
            // Expired: shown locked; the stored flag stays as it is.
            mLevelUnlocked.push_back(false);
            _giveCalendarIcon(i);
            continue;
        }
        mLevelUnlocked.push_back(unlocked);
        if (unlocked)
            _dressUnlockedButton(i, stars, collectibleFound);
    }

    // Publishes the file names in button order, replacing the list that was cleared at the start.
    GameSettings::mLevelList = mLevelFiles;
    if (count == 0)
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "Screen_LevelSelect: pack %s is empty\n",
                                pack.c_str());
    // Hides the buttons that received no row. With 15 levels these are indices 15 to 19, ids 25 to
    // 29.
    for (int i = count; i < LEVEL_BUTTON_COUNT; ++i)
        if (Torvane::Widget* button = mWidgetMgr->getWidget(FIRST_LEVEL_BUTTON + i))
            button->mVisible = false;
    // One sound covers all gifts made in this pass, however many there are.
    if (giftMade && pack != "LP_DRASKEL")
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(211, 1.0f, 1.0f);
}

// Moves the bonus level's button to its own slot, works out whether it has been earned, and sets
// the chest to match. The caller's unlocked flag is updated in place, so the rest of the row is
// handled with the new state.
void Screen_LevelSelect::_dressBonusRow(int index, const std::string& name, bool& unlocked)
{
    const int id = FIRST_LEVEL_BUTTON + index;
    mBonusWidgetId = id;
    Torvane::Widget* button = mWidgetMgr->getWidget(id);
    if (Torvane::Widget* slot = mWidgetMgr->getWidget(kBonusSlot); slot && button) {
        button->setLocalPosition(slot->getLocalPosition());
        button->setLayer(slot->getLayer());
    }
    if (Torvane::Widget* start = mWidgetMgr->getWidget(kBonusRiseStart))
        mBonusStartPos = start->getLocalPosition();
    if (Torvane::Widget* end = mWidgetMgr->getWidget(kBonusRiseEnd))
        mBonusEndPos = end->getLocalPosition();

    bool unlockedNow = false;
    if (!unlocked) {
        const Torvane::DatabaseValues pack{GameSettings::currentLevelPackName};
        // Only normal levels count towards the bonus, in both the row count and the star sum, so
        // the bonus level cannot stand in the way of its own unlocking. With 19 normal levels it
        // opens at 57 stars.
        const int normal = Torvane::DatabaseManager::numResults("Stars", "LevelInfo", "PackName=? AND IsBonus=0", pack);
        const int stars = GameSettings::sumLevelStars("PackName=? AND IsBonus=0", pack);
        if (stars == 3 * normal) {
            // Stored at once by name, so the next visit reads the level as unlocked and takes the
            // path without the opening animation.
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK_BY_NAME, Torvane::DatabaseValues{name});
            unlocked = true;
            unlockedNow = true;
        }
        mBonusFadeTime = 1.0f;
        mBonusFadeWidgetId = id;
    }
    // Hidden by default. Within this method only a chest that was opened on an earlier visit
    // brings the button back, at its end position.
    if (button)
        button->mVisible = false;

    if (GameSettings::currentStoryline != RururuvoConstants::ST_LOST_LEVELS || !mChestFront || !mChestLid)
        return;
    // A fresh unlock plays the opening with particles and sound, while an earlier one goes
    // straight to the Opened animation.
    if (unlockedNow) {
        mChestFront->playAnimation("Open");
        mChestLid->playAnimation("Open");
        _chestBurst();
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(400, 1.0f, 1.0f);
    } else if (unlocked) {
        mChestFront->playAnimation("Opened");
        mChestLid->playAnimation("Opened");
        if (button) {
            button->setLocalPosition(mBonusEndPos);
            button->mVisible = true;
        }
    }
}

// Gives an open level its number, star picture and collectible mark. Locked levels never get here,
// so they keep the plain look of the model button.
void Screen_LevelSelect::_dressUnlockedButton(int index, int stars, int collectibleFound)
{
    Torvane::Widget_PushButton* button = _button(FIRST_LEVEL_BUTTON + index);
    if (!button)
        return;
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    if (language == Torvane::LANGUAGE_CHINESE_SIMPLIFIED || language == Torvane::LANGUAGE_CHINESE_TRADITIONAL) {
        // For Chinese the vertical padding becomes 65 percent of the button's height, for example
        // 65 on a button 100 high. It is set before the number is fitted below, because the fit
        // has to take it into account.
        button->mEdgePaddingV = 0.65f * _onScreenSize(button).y;
        button->_resizeFont();
    }
    button->mText = std::to_string(index + 1);
    button->_resizeFont();
    // Star values outside 0 to 3 leave the current texture in place, so no path is built for them.
    if (stars >= 0 && stars <= 3) {
        button->mNormalTexture = texture("/Textures/level_icon_" + std::to_string(stars) + ".png");
        button->_applyTile();
    }
    // -1 means there is no mark to show; any other value is looked up as an ID.
    if (collectibleFound != -1)
        _addCollectibleMark(index, collectibleFound);
}

// Uses widget 500 as a pattern for size, layer, angle and offset, and adds a picture with a
// starburst behind it for one level. The new ids are 501 + index and 600 + index, so with twenty
// buttons the two ranges do not meet.
void Screen_LevelSelect::_addCollectibleMark(int index, int collectibleFound)
{
    Torvane::Widget* button = mWidgetMgr->getWidget(FIRST_LEVEL_BUTTON + index);
    Torvane::Widget* mark = mWidgetMgr->getWidget(kMarkTemplate);
    if (!button || !mark) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_LevelSelect: the layout lacks the collectible mark 500\n");
        return;
    }
    // The storyline decides which table the ID belongs to. An ID without a row there adds no mark.
    const char* table = GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK ? "FoodInfo" : "CollectibleInfo";
    Torvane::DatabaseIterator picture("Basename", table, "ID = ?", "", Torvane::DatabaseValues{collectibleFound});
    if (!picture.next())
        return;
    // The pattern's own position serves as an offset from the button: a button at (100, 200) and a
    // pattern at (10, -5) put the mark at (110, 195).
    const Torvane::Vector2 position = button->getLocalPosition() + mark->getLocalPosition();
    const Torvane::Vector2 size = _onScreenSize(mark);

    auto* label = new Torvane::Widget_Label(501 + index, position, size,
                                            texture("/Textures/" + picture.getStringAtIndex(0) + ".png"));
    label->setLayer(mark->getLayer());
    // The angle is converted from radians to the degrees used for the label.
    label->setRotation(mark->getWorldAngle() * kRadiansToDegrees);
    mWidgetMgr->addWidget(label, 1);

    auto* starburst =
        new Torvane::Widget_Label(600 + index, position, size * 1.5f, texture("/Textures/Object_Starburst_White.png"));
    starburst->setLayer(label->getLayer() - 1);
    mWidgetMgr->addWidget(starburst, 1);
    // The ids are kept so that the starbursts can be found again as widgets later.
    mStarburstIds.push_back(600 + index);
}

void Screen_LevelSelect::_giveCalendarIcon(int index)
{
    Torvane::Widget_PushButton* button = _button(FIRST_LEVEL_BUTTON + index);
    if (!button)
        return;
    // The pictures repeat every three buttons, so indices 0, 3 and 6 share one.
    Torvane::SharedPtr<Torvane::Texture> icon = texture(mCalendarLevelIconTextures[index % 3]);
    const float x = button->getLocalScale().x;
    // The height scale follows from the width scale, so the icon keeps its shape: with an x scale
    // of 1, a picture 200 wide and 100 high gives a y scale of 0.5.
    button->setLocalScale(Torvane::Vector2(x, x * aspectOf(icon)));
    button->mNormalTexture = icon;
    button->_applyTile();
}

// Lays a gift sprite over a level that has just opened and records it for the opening animation.
// It must see the button at its full size, before the caller shrinks it.
void Screen_LevelSelect::_putGiftOver(int index)
{
    Torvane::Widget* button = mWidgetMgr->getWidget(FIRST_LEVEL_BUTTON + index);
    if (!button)
        return;
    auto* gift = new Torvane::Sprite("gift" + std::to_string(index), button->getWorldPosition(), 0.0f,
                                     Torvane::Vector2(1.0f, 1.0f), 0);
    gift->loadFromXML(mCalendarLevelIconSprites[index % 3], Torvane::SharedPtr<Torvane::Callback>());
    button->setLocalScale(Torvane::Vector2(1.0f, 1.0f));
    // Only the first gift is measured; later ones reuse mGiftScale, so all gifts in the grid are
    // equally large.
    if (mGiftSprites.empty()) {
        const Torvane::Vector2 buttonSize = _onScreenSize(button);
        const Torvane::Vector2 spriteSize = gift->getCurrentSize();
        if (spriteSize.x > 0.0f && spriteSize.y > 0.0f) {
            const float aspect = aspectOf(texture(mCalendarLevelIconTextures[index % 3]));
            // For a button of 120 by 120, a sprite of 240 by 240 and an aspect of 1.25 the scale
            // is (0.5, 0.625), and the end scale is twice that.
            mGiftScale = Torvane::Vector2(buttonSize.x / spriteSize.x, buttonSize.y / spriteSize.y * aspect);
            mGiftEndScale = mGiftScale * 2.0f;
        }
    }
    gift->setLocalScale(mGiftScale);
    gift->setLayer(button->getLayer() + 1);
    gift->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_LevelSelect>(this, &Screen_LevelSelect::_spriteAnimationEventCallback));
    // These three lists share one index per gift and must grow and shrink together. mGiftButtons
    // leads from the sprite back to the button it covers.
    mGiftSprites.push_back(gift);
    mGiftTimes.push_back(0.0f);
    mGiftOpening.push_back(false);
    mGiftButtons[gift] = button;
}

// Throws twenty particles from the chest with random size, place, drift and lifetime. Sizes follow
// the screen width and offsets follow the anchor, so the burst keeps its proportions on other
// screens.
void Screen_LevelSelect::_chestBurst()
{
    Torvane::Widget* anchor = mWidgetMgr->getWidget(kChestFront);
    if (!anchor || !mChestFront || !mParticles)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Torvane::Vector2 size = _onScreenSize(anchor);
    const float w = size.x;
    const float h = size.y;
    const Torvane::Vector2 p = mChestFront->getWorldPosition();
    for (int n = 0; n < 20; ++n) {
        // Between 2.5 and 5 percent of the screen width: 25 to 50 on a screen 1000 wide.
        const float s = screen.x * (draw10001() * 0.0000025f + 0.025f);
        const Torvane::Vector2 position(p.x - 0.5f * w + draw10001() * (0.5f * w + 0.5f * h) * 0.0001f, p.y);
        const float drift = draw10001();
        const float rise = draw10001();
        // The second point lies at most 0.006 of the width to either side and 0.0075 to 0.015 of
        // the height further along y. For an anchor of 200 by 200 that is up to 1.2 sideways and
        // 1.5 to 3 in y.
        const Torvane::Vector2 previous(position.x + w * (drift * 0.0000012f - 0.006f),
                                        p.y + h * (rise * 0.00000075f + 0.0075f));
        // Tablets get 3 to 6, other devices 1.5 to 3.
        const float lifetime = onTablet() ? 3.0f + draw10001() * 0.0003f : 1.5f + draw10001() * 0.00015f;
        // The cast to int comes before the subtraction, so a remainder of 10 gives -20 even if
        // next() returns an unsigned type.
        const float angle = static_cast<float>(static_cast<int>(Torvane::Random::next() % 60) - 30);
        const int textureIndex = static_cast<int>(Torvane::Random::next() % 2);
        _addParticle(position, previous, angle, Torvane::Vector2(s, s), lifetime, textureIndex, false);
    }
}

void Screen_LevelSelect::_dressPackArt()
{
    Torvane::DatabaseIterator art("TileTexture, LightingColor", "LevelPackInfo", "PackName = ?", "",
                                  Torvane::DatabaseValues{GameSettings::currentLevelPackName});
    // The lost levels keep the art of their layout, and mLightingColor is then left unchanged, as
    // it is when the pack has no row.
    if (!art.next() || GameSettings::currentStoryline == RururuvoConstants::ST_LOST_LEVELS)
        return;
    const std::string tile = art.getStringAtIndex(0);
    if (auto* backdrop = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(kBackdrop)))
        backdrop->setBGTexture(texture("/Textures/" + tile + ".jpg"));
    if (GameSettings::currentStoryline == RururuvoConstants::ST_POBBLE)
        if (auto* lighting = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(kLighting)))
            lighting->setBGTexture(texture("/Textures/" + tile + "_lighting.png"));
    mLightingColor = art.getColorAtIndex(1);
}

// Writes the count as earned/maximum, and 0/0 when no pack is set. The maximum leaves out levels
// flagged IgnoreInStarCount: 18 counted levels give 54, or 18 in the mystery storyline, where a
// level is worth one star.
void Screen_LevelSelect::_showStarCount()
{
    auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(kStarLabel));
    if (!label)
        return;
    const std::string& pack = GameSettings::currentLevelPackName;
    int stars = 0;
    int maximum = 0;
    if (!pack.empty()) {
        stars = GameSettings::sumLevelStars("PackName = ?", Torvane::DatabaseValues{pack});
        const int counted = Torvane::DatabaseManager::numResults(
            "Stars", "LevelInfo", "PackName = ? AND IgnoreInStarCount=0", Torvane::DatabaseValues{pack});
        maximum = GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY ? counted : 3 * counted;
    }
    label->setText(std::to_string(stars) + "/" + std::to_string(maximum));
    if (Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE) {
        // Japanese text is moved by a quarter of the label's height, and the text origin is then
        // worked out again for the new position.
        label->setLocalPosition(label->getLocalPosition() + Torvane::Vector2(0.0f, 0.25f * _onScreenSize(label).y));
        label->_setTextTopLeft();
    }
}

void Screen_LevelSelect::_showTitle()
{
    auto* title = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(kTitle));
    if (!title)
        return;
    // The pack name itself is the fallback key. A DisplayPackName replaces it only when the row
    // exists and the field is not empty; either way the key goes through TextManager.
    std::string key = GameSettings::currentLevelPackName;
    Torvane::DatabaseIterator row("DisplayPackName", "LevelPackInfo", "PackName=?", "",
                                  Torvane::DatabaseValues{GameSettings::currentLevelPackName});
    if (row.next() && !row.getStringAtIndex(0).empty())
        key = row.getStringAtIndex(0);
    title->setText(Torvane::TextManager::getString(key));
}

void Screen_LevelSelect::_buildLostDecorations()
{
    const std::string& pack = GameSettings::currentLevelPackName;
    for (int n = 1; n <= 3; ++n)
        if (auto* picture = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(3009 + n)))
            picture->setBGTexture(texture("/Textures/QLH_LL_GIFT_" + std::to_string(n) + "_" + pack + ".png"));

    // Ids 3030 to 3039 become front strands and 3040 to 3049 back strands. A missing anchor is
    // skipped, so a layout may use fewer than ten of each.
    for (int first : {3030, 3040}) {
        std::vector<SeaweedStrand*>& strands = first == 3030 ? mFrontSeaweed : mBackSeaweed;
        for (int id = first; id < first + 10; ++id) {
            auto* anchor = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id));
            if (!anchor)
                continue;
            const Torvane::Vector2 size = _onScreenSize(anchor);
            auto* strand = new SeaweedStrand();
            // The last argument is drawn anew for each strand, from 0 up to about 1.309 (5 pi /
            // 12), so that the strands differ from one another.
            strand->init(size.x, size.y, 5, anchor->getWorldPosition(), 4.0f, draw10001() * 0.00013089969f);
            strand->setTexture(anchor->mBGTexture);
            strands.push_back(strand);
        }
    }
}

} // namespace Rururuvo
