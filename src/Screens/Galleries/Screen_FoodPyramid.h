#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {
class Widget_ScrollableGroup;
}

namespace Rururuvo {

// Tolvek's food collection: a pyramid of tiers of three foods, one tier per
// food group, on one page that scrolls vertically. Foods not found show their
// outline; foods found since the last visit wait as dark silhouettes and pop
// in, and a found food opens a dialogue with its description.
class Screen_FoodPyramid : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int BACK_BUTTON = 0;
    static constexpr int PAGE_BACKGROUND = 10;
    static constexpr int FIRST_TIER = 101;
    static constexpr int SECOND_TIER = 102;
    static constexpr int FOOT = 199;
    static constexpr int FIRST_ORNAMENT = 200;
    static constexpr int SPECIAL_LEVEL = 299;
    static constexpr int FIRST_CAPTION = 300;
    static constexpr int FIRST_FOOD = 400;
    static constexpr int LAST_FOOD = 499;
    static constexpr int FIRST_BACKDROP = 500;
    static constexpr int FIRST_DECORATION = 600;
    static constexpr int CORNER_DECORATION = 700;
    static constexpr int SIDE_DECORATION = 800;
    static constexpr int LAST_PAGE_WIDGET = 902;
    static constexpr int CONTENT_GROUP = 2000;
    static constexpr int SCROLL_VIEW = 2001;
    static constexpr int CONTENT_TOP = 2002;
    static constexpr int FOODS_PER_TIER = 3;
    static constexpr int DECORATIONS_PER_TIER = 3;
    // Newest foods past this button lie below the first screen; the page glides to them.
    static constexpr int LAST_FOOD_WITHOUT_GLIDE = 406;
    static constexpr int MUSIC_GROUP = 5;
    static constexpr int DIALOGUE_FOOD_ID = 9;
    static constexpr int REVEAL_SOUND_GROUP = 130;
    static constexpr float REVEAL_LENGTH = 1.5625f;
    static constexpr float REVEAL_GROW = 1.25f;
    static constexpr float GLIDE_SECONDS = 2.0f;

    Screen_FoodPyramid();
    ~Screen_FoodPyramid() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    void _buildUI();
    void _curveLoadCallback(void* parameters);
    void _finishedLoadingWidgets(void* result);
    void _playMusic();
    // Builds the tiers from the food rows; returns the newest food's button, -1 for none.
    int _layOutTiers();
    Torvane::Widget* _tierBackground(int tier);
    void _layOutTierLabels(int tier, Torvane::Widget* background, const std::string& groupName);
    void _layOutFood(int food, Torvane::Widget* background, const std::string& basename, bool found, bool viewed,
                     int& newest);
    void _hideMissingFoods(int firstFood, int tier);
    void _decorate(Torvane::Widget* background);
    void _layOutPage();
    void _revealStep(float elapsed);

    std::vector<int> mNewWidgetIds;
    float mRevealTimer;
    bool mRevealStarting;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    bool mBounceCurveLoaded;
    bool mDialogueOpen;
    // Food position in the food query (from 0) to its picture, for found foods.
    std::map<int, std::string> mFoodImages;
    int mMoveToWidget;
    Torvane::Widget_ScrollableGroup* mScrollView;

    // Measurements of the layout taken before the tiers change it.
    Torvane::Vector2 mTierOrigin;
    Torvane::Vector2 mOrnamentOffset;
    Torvane::Vector2 mCaptionOffset;
    Torvane::Color mFoodDisabledColor;
    // Decorations placed so far, by kind, over all tiers.
    int mDecorationCounts[3];
};

} // namespace Rururuvo
