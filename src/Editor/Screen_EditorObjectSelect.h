#pragma once

#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <map>
#include <string>

namespace Rururuvo {

class InteractiveObject;

// The editor's object palette: every object file the host lists, loaded as a
// live preview and laid out in rows in a world view that scrolls vertically
// with momentum. A tap on a preview hands its file to the level editor below.
class Screen_EditorObjectSelect : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int CANVAS = 0;
    static constexpr int BACK_BUTTON = 1;
    // The view is always this many world units wide.
    static constexpr float VIEW_WIDTH = 64.0f;
    // Between previews and at the view's edges, in world units.
    static constexpr float GAP = 4.0f;
    // What is left of the scroll velocity after each frame.
    static constexpr float VELOCITY_DECAY = 0.95f;

    Screen_EditorObjectSelect();
    ~Screen_EditorObjectSelect() override;

    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void touchDown(int fingerId, Torvane::Vector2 position) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // The world point under a screen point (pixels, y downwards).
    Torvane::Vector2 _toWorld(const Torvane::Vector2& screenPoint) const;
    // Loads and lays out the listed files of a host reply.
    void _addPreviews(const Torvane::PropertyList& listing);
    // The icon some previews need because they draw little by themselves.
    void _addIcon(const std::string& path, InteractiveObject* preview);
    // What a preview shows: its shapes and its sprites' pictures.
    static Torvane::AABB _pictureBox(InteractiveObject* preview);
    // Hands the preview under a screen point to the level editor and closes.
    void _pick(const Torvane::Vector2& screenPoint);
    void _drawWorld();
    void _drawWidgets();
    void _destroyPreviews();

    std::map<std::string, InteractiveObject*> mPreviews;
    Torvane::Vector2 mVelocity;
    Torvane::Vector2 mCameraPos;
    Torvane::Vector2 mCameraSize;
};

} // namespace Rururuvo
