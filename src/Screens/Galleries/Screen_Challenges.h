#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Widgets/SiblingLabels.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {
class DatabaseIterator;
class Widget_Label;
class Widget_PushButton;
class Widget_ScrollableGroup;
}

namespace Rururuvo {

// Tolvek's challenges as posters of three on one page that scrolls
// vertically; a poster whose three challenges are done opens its bonus
// level. After a mystery level the same page lists the mystery challenges.
class Screen_Challenges : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int BACK_BUTTON = 0;
    static constexpr int PAGE_BACKGROUND = 10;
    static constexpr int SPECIAL_LEVEL = 11;
    static constexpr int FIRST_POSTER = 100;
    static constexpr int FIRST_NUMBER = 200;
    static constexpr int FIRST_TEXT = 300;
    static constexpr int FIRST_CAPTION = 400;
    static constexpr int FIRST_DECORATION = 500;
    static constexpr int FIRST_PLAY_BUTTON = 600;
    static constexpr int FIRST_BONUS_BUTTON = 700;
    static constexpr int FIRST_MARKER = 1100;
    static constexpr int FIRST_BADGE = 1200;
    static constexpr int LAST_PAGE_WIDGET = 1299;
    static constexpr int CONTENT_GROUP = 5000;
    static constexpr int SCROLL_VIEW = 5001;
    static constexpr int CONTENT_TOP = 10000;
    static constexpr int CONTENT_PIECE = 10001;
    static constexpr int ROWS_PER_POSTER = 3;
    static constexpr int DECORATIONS_PER_POSTER = 4;
    // A 26th poster's decorations would take the ids of the first play buttons.
    static constexpr int MAX_POSTERS = 25;
    static constexpr int TOLVEK_MUSIC_GROUP = 5;
    static constexpr int MYSTERY_MUSIC_GROUP = 8;

    Screen_Challenges();
    ~Screen_Challenges() override;

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void regainedTop() override {}
    void loadPropertyList(const Torvane::PropertyList&) override {}
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // The challenge texts' scale on a screen of that width, for a font of
    // that line height; captions pass caption = true.
    static float textScale(float screenWidth, float lineHeight, bool caption);

    // The layout's widgets that every poster is copied from.
    struct PosterTemplates {
        Torvane::Widget_Label* background;
        Torvane::Widget_Label* number;
        Torvane::Widget_Label* texts[ROWS_PER_POSTER];
        Torvane::Widget_PushButton* buttons[ROWS_PER_POSTER];
        Torvane::Widget_Label* markers[ROWS_PER_POSTER];
        Torvane::Widget_Label* decorations[DECORATIONS_PER_POSTER];
        Torvane::Widget_Label* caption;
        Torvane::Widget_PushButton* bonus;
        Torvane::Widget_Label* badge;
    };

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    // False when the layout lacks one of them.
    bool _findTemplates(PosterTemplates& templates);
    // Lays out the poster from the rows' current one on; returns whether rows are left.
    // The texts of every poster, fitted together once all posters are laid out.
    struct PosterTexts {
        std::vector<SiblingLabels::Caption> descriptions;
        std::vector<SiblingLabels::Caption> captions;
    };
    bool _layOutPoster(const PosterTemplates& templates, int poster, float offset, Torvane::DatabaseIterator& rows,
                       PosterTexts& texts);
    void _layOutBonusLevel(int poster, Torvane::Widget_PushButton* button, Torvane::Widget_Label* badge);
    void _layOutPage();
    void _playMusic();

    std::string mPosterTexturePath;
    // Play button to the challenge's ID.
    std::map<Torvane::Widget*, int> mChallengeButtons;
    // Bonus-level button of a complete poster to its level file.
    std::map<Torvane::Widget*, std::string> mBonusLevelButtons;
    // The list shows the mystery challenges (read when the page was built).
    bool mMysteryList;
    Torvane::Widget_ScrollableGroup* mScrollView;
};

} // namespace Rururuvo
