#pragma once

#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"

#include <map>
#include <vector>

namespace Torvane {
class Widget_Label;
}

namespace Rururuvo {

// The sequel's advert page. Its widgets arrive from the nearest screen edge
// (two labels fade in instead), a sheen then sweeps over the download button,
// and the tiled background sways; closing plays the arrival backwards behind
// the fade that removes the page.
class Screen_UpsellTillowmere2 : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int TITLE = 0;
    static constexpr int PICTURE = 1;
    static constexpr int DESCRIPTION = 2;
    static constexpr int DOWNLOAD_BUTTON = 4;
    static constexpr int CLOSE_BUTTON = 5;
    static constexpr int TILE_LABEL = 7;
    static constexpr int SHINE = 8;
    static constexpr int SEQUEL_STORE_PAGE = 8;

    enum TransitionType : int {
        TT_COLOR = 0,
        TT_POSITION = 1,
        TT_SCALE = 2,
    };

    struct TransitionInfo {
        float mTimeLeft = 0.0f;
        float mDuration = 0.5f;
        // Runs from the end state back to the layout state.
        bool mReverse = false;
        Torvane::Vector2 mStartPosition;
        Torvane::Vector2 mEndPosition;
        Torvane::Color mBackgroundColor = Torvane::Color(0, 0, 0, 255);
        Torvane::Color mTextColor = Torvane::Color(0, 0, 0, 255);
        std::vector<TransitionType> mTypes;
    };

    Screen_UpsellTillowmere2();
    ~Screen_UpsellTillowmere2() override;

    void loadPropertyList(const Torvane::PropertyList&) override {}
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message&) override { return false; }

    // Where a sliding widget waits off screen: beyond the side it stands
    // nearer to, or beyond the top or bottom edge when it is centred.
    static Torvane::Vector2 offScreenPosition(const Torvane::Vector2& layout, const Torvane::Vector2& scaledSize,
                                              const Torvane::Vector2& screen);

    void _buildUI();
    void _closeButtonPressed();
    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* result);
    void _makeRecords();
    void _applyRecord(Torvane::Widget* widget, const TransitionInfo& record, float progress);
    void _addShine(float elapsed);

    bool mClosing;
    std::map<Torvane::Widget*, TransitionInfo> mTransitions;
    bool mEntered;
    Torvane::Widget_Label* mTileLabel;
    float mTileTime;
};

} // namespace Rururuvo
