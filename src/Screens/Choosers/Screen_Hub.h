#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Torvane {
class ParticleSet;
class Widget_Label;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// The storyline hub: one panel per HubInfo row in a vertically scrolled
// column over two drifting backdrops and falling sparkles, with a bobbing
// button of its own that plays a level. A panel enters its storyline (the
// very first play goes straight into the first pack), opens its what's-new
// note, or leads towards the demo.
class Screen_Hub : public VLScreen, public Torvane::MessageReceiver {
public:
    // What a pressed panel widget does.
    enum HubAction {
        HA_MAIN_PICTURE = 2000,
        HA_TEXT_BUTTON = 3000,
        HA_ALERT_BADGE = 3300,
    };
    // Template id of each kind of panel widget; a panel's copy is the
    // template id plus the row's ID, so row IDs stay below 100.
    enum WidgetName {
        WN_MAIN_PICTURE = 2000,
        WN_BACKING = 2100,
        WN_TEXT_LINE_1 = 2200,
        WN_TEXT_LINE_2 = 2300,
        WN_DUCK_COUNTER = 2400,
        WN_DUCK_GLYPH = 2500,
        WN_ITEM_COUNTER = 2600,
        WN_ITEM_GLYPH = 2700,
        WN_FRAME = 2800,
        WN_TITLE = 2900,
        WN_TEXT_BUTTON = 3000,
        WN_ALERT_BADGE = 3300,
        WN_LOCK = 3400,
    };
    static const std::map<HubAction, WidgetName> HUB_ACTION_TO_WIDGET_REF_MAP;

    // Layout widgets outside the panels.
    static constexpr int BACK_BUTTON = 0;
    static constexpr int COLUMN_GROUP = 100;
    static constexpr int SCROLL_VIEW = 101;
    static constexpr int COLUMN_TOP = 102;
    static constexpr int BACKDROP_FAR = 1020;
    static constexpr int BACKDROP_NEAR = 1021;
    static constexpr int TITLE_BAR = 1030;
    static constexpr int TITLE_BAR_LEFT = 1031;
    static constexpr int TITLE_BAR_RIGHT = 1032;
    static constexpr int BOBBING_BUTTON = 3600;
    // Widgets with ids in this range scroll with the column.
    static constexpr int FIRST_COLUMN_ID = 1999;
    static constexpr int LAST_COLUMN_ID = 3500;
    static constexpr int PARTICLE_COUNT = 50;

    // The HubInfo columns a panel is built from.
    struct PanelRow {
        int mID = 0;
        int mStoryline = -1;
        std::string mTitleTexture;
        std::string mMainTexture;
        std::string mFrameTexture;
        Torvane::Color mTextColor = Torvane::Color::White;
        std::string mTextLine1;
        std::string mTextLine2;
        std::string mDuckCharacter;
        std::string mItemCharacter;
        std::string mDuckCounter1;
        std::string mDuckCounter2;
        std::string mItemCounter1;
        std::string mItemCounter2;
        std::string mTextButton;
        std::string mAlertText;
    };

    struct ButtonInfo {
        int mStoryline = -1;
        // Text key of the panel's what's-new note; empty without one.
        std::string mAlertText;
    };

    Screen_Hub();
    ~Screen_Hub() override;

    // Record, entry, frame and drawing.
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;
    void _buildUI();
    void _restoreSound();
    void _spawnParticle();

    // Storyline panels.
    void _finishedLoadingWidgets(void* result);
    void _buildPanel(int index, const Torvane::Vector2& step, int starsOfFirstStoryline, const PanelRow& row);
    void _buildColumn();
    Torvane::Widget_Label* _copyAndFormatLabel(int base, int id, int index, const Torvane::Vector2& step,
                                               const std::string& text, const std::string& texture,
                                               bool skipIfNoText, bool skipIfNoTexture, bool localize);
    Torvane::Widget_PushButton* _copyAndFormatButton(int base, int id, int index, const Torvane::Vector2& step,
                                                     const std::string& text, const std::string& texture,
                                                     const std::string& highlightTexture, bool skipIfNoText,
                                                     bool localize);
    void _wrapTextInLabel(Torvane::Widget_Label* label);

    // Panel actions and messages.
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;
    void pushDovelDemoScreen();
    void _pressPanel(int action, int id, const ButtonInfo& info);
    void _openWhatsNew(int id, const ButtonInfo& info);
    void _enterStoryline(int widgetId, int id, const ButtonInfo& info);
    void _leaveForDemo();

    int mDovelDemoPanelID;
    Torvane::ParticleSet* mParticles;
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mParticleTextures;
    bool mReturningFromDovelDemo;
    bool mHasFocusStoryline;
    int mFocusStoryline;
    std::map<int, ButtonInfo> mButtonInfos;
    float mTime;
    std::set<Torvane::Widget*> mLockedButtons;
    Torvane::Vector2 mDovelButtonBasePos;
    // The panel templates as laid out, by id: copies are made from these
    // even when a copy (row ID 0) later carries a template's id.
    std::map<int, Torvane::Widget*> mTemplates;
};

} // namespace Rururuvo
