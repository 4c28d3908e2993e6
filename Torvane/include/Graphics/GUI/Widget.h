#pragma once

#include "Graphics/GUI/FingerInfo.h"
#include "Graphics/GUI/WidgetTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"

#include <map>
#include <string>

namespace Torvane {

class Texture;

class BitmapFont;
class SpriteBatch;
class WidgetManager;

// Base of every on-screen control. The id is the node name in decimal; the
// node id holds the input priority given to WidgetManager::addWidget. The
// manager offers fingers through the accept/release operations below and
// collects actions through update().
class Widget : public DrawableNode {
public:
    // What a widget reports from update(); each kind fills the fields it uses.
    struct WidgetActionRet {
        bool valBool = false;
        float valFloat1 = 0.0f;
        float valFloat2 = 0.0f;
        int valInt1 = 0;
        int valInt2 = 0;
    };

    Widget(int id, unsigned int widgetType, Vector2 position, Vector2 size, WidgetOrientation orientation,
           int layer);
    ~Widget() override;

    void setLocalPosition(const Vector2& position) override;
    void setLocalScale(const Vector2& scale) override;
    void setLocalAngle(const float& angle) override;
    void applyPositionOffset(const Vector2& offset) override;
    void applyScaleOffset(const Vector2& offset) override;
    void applyAngleOffset(const float& offset) override;
    void setLayer(int layer) override;
    void draw(SpriteBatch* batch) override;

    virtual void setBaseSize(Vector2 size);
    virtual void setRotation(float degrees);
    virtual void setEnabled(bool enabled);
    // Drops any finger state; called on every widget when the manager clears its fingers.
    virtual void reset();
    virtual void setFont(const std::string& fontName);
    virtual void reloadFont();
    // True when the widget has an action to report, after filling ret.
    virtual bool update(float elapsed, WidgetActionRet& ret);
    virtual bool acceptNewFingerDown(int fingerId, FingerInfo* finger);
    virtual bool acceptNewFingerEntered(int fingerId, FingerInfo* finger);
    // The three release questions return true to let the finger go.
    virtual bool releaseFingerMoved(int fingerId, FingerInfo* finger);
    virtual bool releaseFingerStayed(int fingerId, FingerInfo* finger);
    virtual void releaseFingerUp(int fingerId, FingerInfo* finger);
    virtual bool releaseFingerLeft(int fingerId, FingerInfo* finger);
    virtual void notifyFingerLost(int fingerId, FingerInfo* finger);

    // Exact, case-sensitive; the output is untouched when the name is unknown.
    static bool getWidgetTypeFromString(std::string name, WidgetType& type);
    int getWidgetNameAsInt();
    // Base size times world scale.
    Vector2 getSize();
    void _updateAABB();
    // Drawing angle in radians: world angle plus the orientation's base angle.
    float _getAngle();
    // The screen orientation's base angle in degrees (0, 90, 180 or 270).
    static float _orientationDegrees(WidgetOrientation orientation);
    // The UV rectangle of a whole texture or subtexture; empty without one.
    static Rect _wholeTexture(const SharedPtr<Texture>& texture);

    static const std::map<std::string, WidgetType> widgetEnumMap;

    WidgetType mWidgetType;
    WidgetOrientation mOrientation;
    // Invisible widgets are not drawn, updated or offered new fingers.
    bool mVisible;
    bool mEnabled;
    // A cover drawn over other controls: a new finger on it that it does not
    // take reaches no widget under it.
    bool mBlocksTouches;
    Vector2 mBaseSize;
    AABB mAABB;
    // Customise-mode snapping aligns the centre instead of the edge.
    int mSnapCentre;
    bool mCustomizable;
    // Where a customise-mode drag keeps the widget; the whole screen when invalid.
    AABB mCustomizeBounds;
    WidgetManager* mWidgetManager;
    std::string mFontName;
    // Owned by the font manager.
    BitmapFont* mFont;
    // Added to the drawing position; customise mode jiggles it.
    Vector2 mDrawOffset;
};

} // namespace Torvane
