#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Color.h"

namespace Torvane {

class Widget_ScrollableSet;

// A horizontal track with a handle that a finger drags. The value runs from
// the minimum to the maximum in steps; step marks can be drawn along the
// track and one of them can pulse. A linked scrollable set follows the
// slider, and the set moves the slider in turn.
class Widget_Slider : public Widget {
public:
    Widget_Slider(int id, Vector2 position, Vector2 size);
    ~Widget_Slider() override;

    // Truncated toward zero to a whole number of steps; the minimum when the
    // range is empty.
    float getValue();
    // Moves the handle without an event and without clamping.
    void setValue(float value);
    // Also sets the distance the handle's centre travels from the current size.
    void setHandleSize(Vector2 size);
    void setStepSize(Vector2 size);
    void linkScrollSet(Widget_ScrollableSet* set);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    // Moves the handle under the held finger.
    void _setValue();
    // Where the handle is drawn: the fraction of getValue() in the range.
    float _snappedFraction();
    // Handle centre offset along the track for a fraction.
    float _trackOffset(float fraction) const;

    FingerInfo* mHeldFinger;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mHandleTexture;
    SharedPtr<Texture> mStepTexture;
    SharedPtr<Texture> mLineTexture;
    Vector2 mHandleSize;
    // Only x is used: how far the handle's centre travels.
    Vector2 mTrackLength;
    Vector2 mStepSize;
    // Finger position minus handle centre when the finger was taken.
    Vector2 mGrabOffset;
    float mMinimum;
    float mMaximum;
    float mStep;
    // 0 at the left end of the track, 1 at the right end.
    float mHandleFraction;
    // The most the handle fraction may change in one finger report.
    float mMaxMove;
    bool mChanged;
    // Radians, added to the widget's angle for the handle.
    float mHandleAngle;
    bool mShowSteps;
    // Computed once at construction; a linked set sets it again.
    int mStepCount;
    // Set directly by a screen to make one step mark pulse; -1 for none.
    int mHighlightedStep;
    Color mHighlightColor;
    float mHighlightTime;
    Widget_ScrollableSet* mLinkedSet;
};

} // namespace Torvane
