#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/PropertyList.h"

namespace Rururuvo {

class Screen_WaterTest;

// The pause menu laid over a level in play (screen 5): resume, leave for the
// level's chooser, main menu, skip, language, music and sound. Where each
// exit leads depends on the kind of level (ordinary, challenge, bonus pack,
// secret, mystery). While it is up the host shows its offer wall.
class Screen_MenuOverlay : public VLScreen {
public:
    enum WidgetIds : int {
        W_RESUME = 0,
        W_LEAVE = 1,
        W_MAIN_MENU = 2,
        W_SKIP = 3,
        W_LEVEL_LABEL = 4,
        W_LANGUAGE = 30,
        W_MUSIC = 40,
        W_SOUND = 41,
        W_NORMAL_DECORATION = 200,
        W_BONUS_DECORATION = 201,
        W_SECRET_DECORATION = 202,
    };

    Screen_MenuOverlay();
    ~Screen_MenuOverlay() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // Where the leave button and a skip that cannot move on in place lead,
    // for the level in play.
    static unsigned int leaveDestination();
    static unsigned int skipDestination();

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _updateAudioButtons();
    void _arrangeForLevelKind();
    void _toggleMusic();
    void _toggleSound();
    void _leaveLevel();
    void _goMainMenu();
    void _skipLevel();
    void _switchLanguage();
    // Books the play statistics of the level screen below, if there is one
    // and it is still ours to book (not after a language switch).
    void _bookLevelStatistics();
    static Screen_WaterTest* _levelScreen();

    // 0 until the first update with time passing has announced the screen; -1 after.
    float mAnnounceTimer;
    // The skip button queued its screen changes; the next update commits them.
    bool mCommitPending;
    // Pushed after a language switch: no level screen lies below any more.
    bool mReloadFonts;
};

} // namespace Rururuvo
