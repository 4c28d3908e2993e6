#pragma once

#include "Screens/Base/VLScreen.h"

#include <map>
#include <string>

namespace Torvane {
class AchievementManager;
class Widget_Label;
} // namespace Torvane

namespace Rururuvo {

// A developer's page through the loaded achievements: each one's title,
// image and both descriptions as the game shows them, and an unlock button
// that shows its notice. It works on the live store, so the progress it
// found on entering is put back after every unlock and when it closes.
class Screen_AchievementsTest : public VLScreen {
public:
    static constexpr int NEXT_BUTTON = 0;
    static constexpr int PREVIOUS_BUTTON = 1;
    static constexpr int BACK_BUTTON = 2;
    static constexpr int UNLOCK_BUTTON = 3;
    static constexpr int TITLE_LABEL = 4;
    static constexpr int IMAGE_LABEL = 5;
    static constexpr int PRE_EARNED_LABEL = 6;
    static constexpr int EARNED_LABEL = 7;
    static constexpr float TEST_NOTIFICATION_TIME = 10.0f;
    static constexpr float NORMAL_NOTIFICATION_TIME = 3.0f;
    static constexpr float DESCRIPTION_SCALE = 0.7f;

    Screen_AchievementsTest();

    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // The identifier at the cursor; "" while the store is empty.
    std::string currentIdentifier() const;

    void _finishedLoadingWidgets(void* result);
    void _updateUIForCurrentAchievement();
    void _showDescription(Torvane::Widget_Label* label, const std::string& key);
    void _next();
    void _previous();
    void _unlock();

    Torvane::Widget_Label* mTitleLabel;
    Torvane::Widget_Label* mImageLabel;
    Torvane::Widget_Label* mPreEarnedLabel;
    Torvane::Widget_Label* mEarnedLabel;
    Torvane::AchievementManager* mAchievements;
    // The store's records ordered by identifier; an index into them.
    size_t mCursor;
    bool mAtFirst;
    // The progress found on entering, put back after each unlock and on leaving.
    std::map<std::string, float> mSavedPercents;
};

} // namespace Rururuvo
