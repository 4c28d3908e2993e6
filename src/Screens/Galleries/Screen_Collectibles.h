#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {
class Widget_ScrollableGroup;
}

namespace Rururuvo {

// The wall of collectible items and of the bonus levels that each group of
// three items unlocks, on one page that scrolls vertically. Items found since
// the last visit and levels they unlocked pop in once the page has glided to
// them.
class Screen_Collectibles : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int BACK_BUTTON = 0;
    static constexpr int FIRST_ITEM = 1;
    static constexpr int LAST_ITEM = 60;
    static constexpr int FIRST_BONUS_LEVEL = 100;
    static constexpr int BONUS_ROWS = 20;
    static constexpr int FOOTER = 281;
    static constexpr int FOOTER_EDGE = 282;
    static constexpr int SPECIAL_PEMBRACK = 296;
    static constexpr int SPECIAL_GOOD_MORNING = 297;
    static constexpr int SPECIAL_WATERSLIDE = 298;
    static constexpr int PAGE_BACKGROUND = 299;
    static constexpr int FIRST_HEADING = 300;
    static constexpr int LAST_HEADING = 319;
    static constexpr int CONTENT_GROUP = 400;
    static constexpr int SCROLL_VIEW = 401;
    static constexpr int FIRST_ITEM_MARKER = 500;
    static constexpr int STAR_COUNTER = 600;
    static constexpr int UNFOUND_MARK = 601;
    static constexpr int CONTENT_TOP = 2003;
    static constexpr int MUSIC_GROUP = 1;
    static constexpr int DIALOGUE_ITEM_ID = 8;
    static constexpr int LOCKED_SOUND_GROUP = 10;
    static constexpr int REVEAL_SOUND_GROUP = 130;
    static constexpr float REVEAL_LENGTH = 1.5625f;
    static constexpr float REVEAL_GROW = 1.25f;
    static constexpr float BOUNCE_LENGTH = 0.5f;

    Screen_Collectibles();
    ~Screen_Collectibles() override;

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void regainedTop() override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _addNewLabel(int widgetId, bool nearTop);
    void _layOutItems();
    void _layOutBonusLevels();
    void _layOutHeadings();
    void _layOutPage();
    void _layOutStarCounter();
    void _revealStep(float elapsed);
    void _openDialogue(const Torvane::PropertyList& properties);
    bool _itemFound(int collectibleId) const;

    bool mBonusLevelUnlocked[BONUS_ROWS];
    std::string mBonusLevelFiles[BONUS_ROWS];
    std::map<int, std::string> mCollectibleImages;
    // Items whose Unlocked column is set, by collectible ID.
    std::map<int, bool> mItemFound;
    // The "?" labels of items not found; they join the page with the rest.
    std::vector<Torvane::Widget*> mUnfoundMarks;
    int mGlideWidgetId;
    float mGlideWidgetY;
    int mPressedLevelId;
    float mPressTimer;
    Torvane::Vector2 mLevelButtonSize;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    bool mDialogueOpen;
    std::vector<int> mNewWidgetIds;
    std::vector<Torvane::Vector2> mNewWidgetSizes;
    float mRevealTimer;
    bool mRevealStarting;
    bool mBonusLevelJustUnlocked;
    Torvane::Widget_ScrollableGroup* mScrollView;
};

} // namespace Rururuvo
