#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <string>
#include <vector>

namespace Rururuvo {

// The achievements as framed pictures hanging on strings, three to a row, on
// a page that scrolls vertically. A tap opens the achievement's dialogue.
class Screen_Achievements : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int BACK_BUTTON = 0;
    static constexpr int FIRST_PICTURE = 1;
    static constexpr int TILTED_PICTURE = 100;
    static constexpr int FIRST_STRING = 101;
    static constexpr int TILTED_STRING = 200;
    static constexpr int FIRST_FRAME = 201;
    static constexpr int TILTED_FRAME = 300;
    static constexpr int FIRST_TITLE = 301;
    static constexpr int TILTED_TITLE = 400;
    static constexpr int PAGE_BACKGROUND = 800;
    static constexpr int SPECIAL_PLANETS = 801;
    static constexpr int FOOTER = 802;
    static constexpr int HIDDEN_PIECE = 803;
    static constexpr int SPECIAL_UPS_AND_DOWNS = 804;
    static constexpr int PLATFORM_BUTTON = 900;
    static constexpr int CONTENT_GROUP = 1000;
    static constexpr int SCROLL_VIEW = 1001;
    static constexpr int CONTENT_TOP = 1002;
    static constexpr int CONTENT_PIECE = 1003;
    // Created ids stay clear of the tilted templates.
    static constexpr int MAX_ACHIEVEMENTS = 99;
    static constexpr int MUSIC_GROUP = 1;

    Screen_Achievements();
    ~Screen_Achievements() override;

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void regainedTop() override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // The title's text scale on a screen of that width, for a font of that
    // line height.
    static float titleScale(float screenWidth, float lineHeight);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _createFrames(int count);
    void _fillFrames();
    void _layOutPage();

    std::vector<bool> mEarned;
    std::vector<std::string> mTitleKeys;
    std::vector<std::string> mBodies;
    std::vector<std::string> mImages;
    bool mDialogueOpen;
};

} // namespace Rururuvo
