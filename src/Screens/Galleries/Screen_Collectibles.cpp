/*
 * Builds the collectibles wall from the player's database. enter() loads the layout, and the
 * load's callback lays out items, bonus levels, headings, page and star counter in that order. The
 * item step records what is found, and the bonus step opens a row once its three items are. Both
 * pass fresh finds to _addNewLabel, which disables them and queues them with their sizes. The page
 * step then moves the widgets into a scroll view, aims a glide and starts the reveal timer that
 * later updates count down.
 */
#include "Screens/Galleries/Screen_Collectibles.h"

#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Galleries/GalleryPage.h"
#include "Screens/Base/HostMessage.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <string>

namespace Rururuvo {

namespace {

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

const char* const kLayoutFile = "/Data/SN_Collectibles-Lite.xml";
const char* const kBonusPack = "LP_BONUS";
const char* const kBonusAchievement = "ACH_UNLOCK_A_BONUS_LEVEL";
// The parentheses matter because _layOutStarCounter appends an AND condition, and AND binds
// tighter than OR: without them the added condition would filter only the second pack. The wall
// itself lists kBonusPack alone.
const char* const kBothBonusPacks = "(PackName = 'LP_BONUS' OR PackName='LP_BONUS_DRASKEL')";
// Collectible IDs whose tiles the wall never fills, and the bonus row they
// would unlock: only its stored flag opens that row.
const int kSkippedFirstItem = 3;
const int kSkippedLastItem = 5;
// A row's number is its item IDs divided by 3, so the skipped items 3, 4 and 5 all belong to row
// 1.
const int kItemlessBonusRow = 1;
// Later items show as a faint silhouette while not found.
const Torvane::Color kFaintSilhouette(0, 0, 0, 100);
const Torvane::Color kGreyed(100, 100, 100, 100);

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                            Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

void showAds()
{
    Torvane::PropertyList screen;
    screen.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Collectibles)));
    sendToHost(MID_ShowAds, screen);
}

} // namespace

// mGlideWidgetId of -1 means that no new widget needs a glide. mPressTimer and mRevealTimer at 0
// mean that no wobble or reveal is running.
Screen_Collectibles::Screen_Collectibles()
    : VLScreen(ST_Collectibles), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mBonusLevelUnlocked(),
      mGlideWidgetId(-1), mGlideWidgetY(0.0f), mPressedLevelId(-1), mPressTimer(0.0f), mDialogueOpen(false),
      mRevealTimer(0.0f), mRevealStarting(false), mBonusLevelJustUnlocked(false), mScrollView(nullptr)
{
    mWidgetMgr->mMultiTouch = true;
    Torvane::CurveManager::getManager()->getCurve(&mBounceCurve, "/Curves/one_to_one_bounce_fade.xml",
                                                      Torvane::SharedPtr<Torvane::Callback>());
}

Screen_Collectibles::~Screen_Collectibles() = default;

void Screen_Collectibles::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_Collectibles"));
    sendToHost(MID_LogAnalyticsEvent, entered);

    _buildUI();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music of the right group that is already playing is left alone, so it carries on across the
    // screen change instead of starting again.
    if (GameSettings::musicOn && (sound->getCurrentMusicGroup() != MUSIC_GROUP || !sound->isMusicPlaying()))
        sound->playMusicFromGroup(MUSIC_GROUP, false);
    Torvane::DatabaseIterator music("Value", "Settings", "Name = 'MusicOn'");
    if (music.next() && music.getBoolAtIndex(0))
        sound->setMusicVolume(1.0f);

    // _layOutBonusLevels sets this flag, so the check has to come after _buildUI and relies on the
    // load's callback having run by then. While the flag is set ads stay hidden, and update()
    // brings them back.
    if (!mBonusLevelJustUnlocked) {
        showAds();
        return;
    }
    sendToHost(MID_HideAds);
    if (Torvane::AchievementManager::getInstancePtr()->reportAchievement(kBonusAchievement, 100.0f, true)) {
        Torvane::PropertyList achieved;
        achieved.setValueForKey("Event", Torvane::Property("AchievementEvent"));
        achieved.setValueForKey("Achievement", Torvane::Property(kBonusAchievement));
        sendToHost(MID_LogAnalyticsEvent, achieved);
    }
}

void Screen_Collectibles::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayoutFile, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Collectibles>(this, &Screen_Collectibles::_finishedLoadingWidgets)));
}

void Screen_Collectibles::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_Collectibles: %s did not load\n",
                                kLayoutFile);
        return;
    }
    // The order matters. Bonus rows ask _itemFound about what _layOutItems recorded, and
    // _layOutPage uses the "?" marks, the queue of new widgets and the glide target that the first
    // two steps leave behind. After a failed load none of this runs and mScrollView stays null.
    _layOutItems();
    _layOutBonusLevels();
    _layOutHeadings();
    _layOutPage();
    _layOutStarCounter();
}

// An ID that was never recorded counts as not found. That covers the skipped items and those
// without a tile, so a row that depends on one cannot open through its items.
bool Screen_Collectibles::_itemFound(int collectibleId) const
{
    auto found = mItemFound.find(collectibleId);
    return found != mItemFound.end() && found->second;
}

void Screen_Collectibles::_layOutItems()
{
    auto* model = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_ITEM));
    Torvane::DatabaseIterator rows("ID, Unlocked, Basename, HasViewed", "CollectibleInfo");
    int n = 0;
    // n counts the rows read, including those skipped, because continue still runs ++n. The tests
    // on n therefore go by a row's place in the result, while widgets are chosen by collectible
    // ID.
    for (; rows.next(); ++n) {
        const int id = rows.getIntAtIndex(0);
        if (id >= kSkippedFirstItem && id <= kSkippedLastItem)
            continue;
        const bool found = ProgressValue::read(ProgressValue::PV_FLAG, rows, 1) != 0;
        auto* tile = id >= 0 && id + FIRST_ITEM <= LAST_ITEM
                         ? dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id + FIRST_ITEM))
                         : nullptr;
        // The button of the bonus row that the item belongs to: ID 7 gives row 2, widget 102. It
        // is needed only to place the mark of an item not found, so a found item does without it.
        Widget* row = mWidgetMgr->getWidget(FIRST_BONUS_LEVEL + (id >= 0 ? id / 3 : 0));
        if (!tile || (!found && !row)) {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_Collectibles: %s has no tile for collectible %d; skipped\n", kLayoutFile,
                                    id);
            continue;
        }
        const std::string picture = "/Textures/" + rows.getStringAtIndex(2) + ".png";
        tile->mNormalTexture = texture(picture);
        tile->_applyTile();
        if (n != 0 && model) {
            tile->setBaseSize(model->mBaseSize);
            tile->setLayer(model->getLayer());
            tile->mReactOnDown = model->mReactOnDown;
            tile->mDisabledColor = model->mDisabledColor;
        }
        if (n >= 3)
            tile->mDisabledColor = kFaintSilhouette;
        mCollectibleImages[id] = picture;
        mItemFound[id] = found;

        if (!found) {
            tile->setEnabled(false);
            // The mark takes its x from the tile but its y from the row's button, which puts the
            // marks of one row on one line.
            const Vector2 position(tile->getWorldPosition().x, row->getWorldPosition().y);
            auto* mark = new Widget_Label(UNFOUND_MARK, position, tile->getSize(), Torvane::SharedPtr<Torvane::Texture>(),
                                          "?", "normal", 0.0f, Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
            mark->mTextColor = n >= 3 ? kGreyed : Torvane::Color(255, 255, 255, 255);
            mark->setLayer(tile->getLayer() + 1);
            // The marks share a single id, so they cannot be told apart by it. mUnfoundMarks keeps
            // the pointers that _layOutPage needs to bring them onto the page.
            mWidgetMgr->addWidget(mark, UNFOUND_MARK);
            mUnfoundMarks.push_back(mark);
        } else if (ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) == 0) {
            _addNewLabel(id + FIRST_ITEM, n < 9);
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_COLLECTIBLE_VIEWED, Torvane::DatabaseValues{id});
        }
    }
    // Widget ids are one higher than collectible IDs. With 30 rows of IDs 0 to 29, tiles 1 to 30
    // are in use and hiding starts at widget 31.
    for (int id = n + 1; id <= LAST_ITEM - 1; ++id)
        if (Widget* unused = mWidgetMgr->getWidget(id))
            unused->mVisible = false;
}

void Screen_Collectibles::_layOutBonusLevels()
{
    auto* model = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_BONUS_LEVEL));
    Torvane::DatabaseIterator rows("Name, Filename, Stars, Unlocked, TimesPlayed", "LevelInfo", "PackName = ?", "",
                                   Torvane::DatabaseValues{kBonusPack});
    int r = 0;
    // The bound is tested before next(), so r stays a valid index into mBonusLevelUnlocked and
    // mBonusLevelFiles, which hold BONUS_ROWS entries each. A row without a button keeps its
    // place: r still advances, and its entry stays locked.
    for (; r < BONUS_ROWS && rows.next(); ++r) {
        auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_BONUS_LEVEL + r));
        if (!button) {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_Collectibles: %s has no button for bonus row %d; skipped\n", kLayoutFile,
                                    r);
            continue;
        }
        if (r >= 2 && model) {
            button->setLayer(model->getLayer());
            button->setBaseSize(model->mBaseSize);
            button->mTextColor = model->mTextColor;
            button->mReactOnDown = model->mReactOnDown;
            button->mEdgePaddingH = model->mEdgePaddingH;
            button->mEdgePaddingV = model->mEdgePaddingV;
            button->_resizeFont();
            button->mTextOffset = model->mTextOffset;
            button->mTextHighlightOffset = model->mTextHighlightOffset;
        }
        const std::string name = rows.getStringAtIndex(0);
        const std::string file = rows.getStringAtIndex(1);
        const int stars = GameSettings::countedStars(rows.getLongAtIndex(2));
        // The stored flag is the one the level chooser shows: playing
        // through the pack sets it as the row's three items do, so every row
        // honours it. A row unlocked on an earlier visit is neither written,
        // announced nor revealed again.
        bool unlocked = ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) != 0;
        // Only row 0 answers a tap while locked: the dialogue it opens asks
        // for items, which the itemless row cannot use.
        if (r >= kItemlessBonusRow) {
            button->mDisabledColor = kGreyed;
            button->setEnabled(unlocked);
        }
        // Row r needs items 3r to 3r + 2, so row 2 needs 6, 7 and 8. Testing the stored flag first
        // means that a row already open is not written or announced a second time.
        if (!unlocked && r != kItemlessBonusRow && _itemFound(3 * r) && _itemFound(3 * r + 1) &&
            _itemFound(3 * r + 2)) {
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_BONUS_LEVEL_UNLOCK, {name});
            mBonusLevelJustUnlocked = true;
            // The button stays disabled until the reveal enables it, even though unlocked becomes
            // true here. Rows 0 to 2 count as near the top and do not draw a glide.
            _addNewLabel(FIRST_BONUS_LEVEL + r, r < 3);
            unlocked = true;
        }
        std::string icon = "level_icon_null";
        mBonusLevelUnlocked[r] = unlocked;
        mBonusLevelFiles[r] = unlocked ? file : std::string();
        if (unlocked) {
            button->mReactOnDown = false;
            button->mText = std::to_string(r + 1);
            button->_resizeFont();
            // One to three stars have icons of their own, so two stars give level_icon_2. Other
            // values fall back to level_icon_0, and a locked row keeps level_icon_null.
            icon = stars >= 1 && stars <= 3 ? "level_icon_" + std::to_string(stars) : "level_icon_0";
        } else {
            button->mReactOnDown = true;
        }
        button->mNormalTexture = texture("/Textures/" + icon + ".png");
        button->_applyTile();
    }
    for (int id = FIRST_BONUS_LEVEL + r; r < BONUS_ROWS - 1 && id <= FIRST_BONUS_LEVEL + BONUS_ROWS - 2; ++id)
        if (Widget* unused = mWidgetMgr->getWidget(id))
            unused->mVisible = false;
}

// Gives the first pack three labels, its name and two callouts, and each later pack two callouts.
// p is the offset of the next free label, so three packs move it from 0 to 3, 5 and 7, using
// labels 300 to 306.
void Screen_Collectibles::_layOutHeadings()
{
    auto* model = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(FIRST_HEADING));
    Torvane::DatabaseIterator packs("PackName", "LevelPackInfo", "PackType=0 AND Storyline = 0 AND ID >=0");
    const std::string callout = Torvane::TextManager::getString("FULL_VERSION_CALLOUT_COLLECTIBLES");
    int p = 0;
    while (packs.next() && p <= LAST_HEADING - FIRST_HEADING) {
        const int last = FIRST_HEADING + (p == 0 ? 2 : p + 1);
        std::vector<Widget_Label*> labels;
        for (int id = FIRST_HEADING + p; id <= last; ++id)
            labels.push_back(dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id)));
        // p does not advance here, so the remaining packs meet the same missing label and headings
        // stop at the first gap in the layout. The query is still read to its end.
        if (std::find(labels.begin(), labels.end(), nullptr) != labels.end())
            continue;
        for (Widget_Label* label : labels)
            if (model) {
                label->setLayer(model->getLayer());
                label->setBaseSize(model->mBaseSize);
                label->mTextColor = model->mTextColor;
            }
        if (p == 0) {
            labels[0]->setText(Torvane::TextManager::getString(packs.getStringAtIndex(0)));
            labels[1]->setText(callout);
            labels[2]->setText(callout);
        } else {
            labels[0]->setText(callout);
            labels[1]->setText(callout);
        }
        p += p == 0 ? 3 : 2;
    }
    for (int id = FIRST_HEADING + p; p < 19 && id <= LAST_HEADING; ++id)
        if (Widget* unused = mWidgetMgr->getWidget(id))
            unused->mVisible = false;
}

void Screen_Collectibles::_layOutPage()
{
    GalleryPage page(*mWidgetMgr, CONTENT_GROUP, CONTENT_TOP);
    if (!page.found("Screen_Collectibles", kLayoutFile))
        return;
    // Footer pieces are placed under the content and do not lengthen it.
    for (int id = FIRST_ITEM; id <= LAST_HEADING; ++id)
        page.gather(mWidgetMgr->getWidget(id), id < 270 || id > 299);
    const float b = page.fit(PAGE_BACKGROUND, 2.5f);
    Widget* footer = mWidgetMgr->getWidget(FOOTER);
    const float footerHeight = footer ? footer->getSize().y : 0.0f;
    // b, returned by the fit, is the base for the footer's position. With b = 3000 and a footer
    // 200 high, the footer's y becomes 3100 and its edge's about 3133. Without a footer the height
    // counts as 0 and the edge sits at b.
    if (footer)
        footer->setLocalPosition(Vector2(footer->getLocalPosition().x, b + 0.5f * footerHeight));
    if (Widget* edge = mWidgetMgr->getWidget(FOOTER_EDGE))
        edge->setLocalPosition(Vector2(edge->getLocalPosition().x, b + 0.6666667f * footerHeight));
    // The y given in the layout serves as an offset from b, so this widget keeps its distance from
    // the content however long the page grows.
    if (Widget* special = mWidgetMgr->getWidget(SPECIAL_GOOD_MORNING))
        special->setLocalPosition(Vector2(special->getLocalPosition().x, special->getWorldPosition().y + b));
    // The marks lie outside the id range gathered above and have to be added before join(). Like
    // the footer pieces, they do not lengthen the page.
    for (Widget* mark : mUnfoundMarks)
        page.gather(mark, false);
    page.join();
    mScrollView = page.addScrollView(SCROLL_VIEW, Torvane::ScreenCoord::sScreenSize);

    const bool fromBonus =
        GameSettings::currentLevelPackName == "LP_BONUS" || GameSettings::currentLevelPackName == "LP_BONUS_DRASKEL";
    // Coming back from a bonus level shows that level's row again: index 4 snaps to widget 104. A
    // negative index, or a button that is not in the group, leaves the view where addScrollView
    // put it.
    if (fromBonus && GameSettings::currentLevelIndex <= 18) {
        const int returned = FIRST_BONUS_LEVEL + GameSettings::currentLevelIndex;
        if (GameSettings::currentLevelIndex >= 0 && page.group()->getWidget(returned))
            mScrollView->snapTo(returned);
    } else {
        mScrollView->snapTo(Vector2(0.0f, -1.0f));
    }
    // The glide comes after the snap, which would otherwise move the view away from where the
    // glide is heading.
    if (mGlideWidgetId != -1)
        mScrollView->dollyTo(mGlideWidgetId, 2.0f);
    // The timer is only armed here. _revealStep does not count it down until the glide has ended.
    if (!mNewWidgetIds.empty()) {
        mRevealTimer = REVEAL_LENGTH;
        mRevealStarting = true;
    }
    if (Widget* template_ = mWidgetMgr->getWidget(FIRST_BONUS_LEVEL))
        mLevelButtonSize = template_->getSize();
    // The footer lies past the content without lengthening it, so the overscroll has to allow for
    // the footer's height to bring it into view.
    mScrollView->mOverscrollLimit = static_cast<int>(footerHeight);
}

// Shows the stars earned out of three for each counted level: 20 stars over 12 levels read
// "20/36". The sum and the count must use the same condition, or the two numbers would describe
// different sets of levels.
void Screen_Collectibles::_layOutStarCounter()
{
    const std::string condition = std::string(kBothBonusPacks) + " AND IgnoreInStarCount =0";
    const int stars = GameSettings::sumLevelStars(condition);
    const int count = Torvane::DatabaseManager::numResults("PackName", "LevelInfo", condition);
    auto* counter = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(STAR_COUNTER));
    if (!counter)
        return;
    counter->setText(std::to_string(stars) + "/" + std::to_string(count * 3));
    if (Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_JAPANESE) {
        const Vector2 local = counter->getLocalPosition();
        counter->setLocalPosition(Vector2(local.x, local.y + 0.25f * counter->getSize().y));
        // The text's placement is worked out again because the label has just been moved by a
        // quarter of its height.
        counter->_setTextTopLeft();
    }
}

// Queues a widget for the reveal. Ids and sizes are pushed together because _revealStep pairs them
// by index. The size is read now, as the widget's rest size, so a caller must have set the final
// size beforehand.
void Screen_Collectibles::_addNewLabel(int widgetId, bool nearTop)
{
    Widget* widget = mWidgetMgr->getWidget(widgetId);
    if (!widget)
        return;
    mNewWidgetIds.push_back(widgetId);
    mNewWidgetSizes.push_back(widget->getSize());
    widget->setEnabled(false);
    if (nearTop)
        return;
    const float y = widget->getWorldPosition().y;
    // The view can glide to one widget only, so the one with the greatest y wins: of new widgets
    // at 900 and 1500, the glide goes to 1500. The positions are compared before _layOutPage
    // rearranges the page.
    if (mGlideWidgetId == -1 || y > mGlideWidgetY) {
        mGlideWidgetId = widgetId;
        mGlideWidgetY = y;
    }
}

} // namespace Rururuvo
