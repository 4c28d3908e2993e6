#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

namespace Torvane {
class BitmapFont;
class WidgetManager;
} // namespace Torvane

namespace Rururuvo {

// The settings screen and its sub-pages behave as pages of one sheet: their
// widgets slide in sideways, slide out before the next page replaces them,
// and the tiled background keeps scrolling across the change because each
// page hands its offset on. Going back plays the mirror image (reversed).
// Each page owns one of these and says which widgets move.
class SettingsPageSlide {
public:
    static constexpr float SLIDE_SECONDS = 0.25f;
    static const char* const CURVE_PATH;

    SettingsPageSlide();

    // "TileOffset" and "ReverseIntro" of the page handing over.
    void readKeys(const Torvane::PropertyList& properties);
    void loadCurve(Torvane::SharedPtr<Torvane::Callback> loaded);
    // Widget 0 scrolls on from where the previous page left it.
    void startBackground(Torvane::WidgetManager& widgets) const;

    void startIn();
    void startOut(unsigned int nextScreen, bool reversed);
    bool isSliding() const { return mTimer > 0.0f; }

    // One screen size scaled by the slide distance of the constants.
    static Torvane::Vector2 distance();
    // Start and end side of the running slide.
    void endPoints(Torvane::Vector2& start, Torvane::Vector2& end) const;
    // Eased weight of a timer value: curve(1) when a slide starts, curve(0)
    // when it ends. Without the curve the slide still runs, linearly.
    float weight(float timer) const;

    // Delta method: the page starts one distance off to the side, then each
    // update moves its widgets by the change of the eased weight. True when
    // a slide out ended in this update; the page then calls leave().
    void placeOffside(Torvane::WidgetManager& widgets, int firstId, int lastId) const;
    bool updateDelta(float elapsed, Torvane::WidgetManager& widgets, int firstId, int lastId);

    // Absolute method: the offset the page adds to its resting positions in
    // this update, (0, 0) when no slide runs. outEnded as for updateDelta.
    Torvane::Vector2 updateAbsolute(float elapsed, bool& outEnded);

    // Replaces the whole stack with the next page, handing over the
    // background offset, the page's own keys and the direction.
    void leave(Torvane::WidgetManager& widgets, const Torvane::PropertyList& extraKeys);

    // Nothing on screen layer 0; the widgets of the page on every other one.
    static void drawPage(int layer, Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch);
    // Whether drawPage, in its first pass, paints every pixel of the view
    // opaquely: widget 0 is a visible, unturned label of widget layer 0 with
    // a loaded opaque texture at full alpha, spanning the whole screen.
    static bool backgroundCoversView(Torvane::WidgetManager& widgets);
    // Scale of wrapped page texts: grows with the screen width from 320 to
    // twice that size at 768 and wider.
    static float textScale(const Torvane::BitmapFont& font);

    Torvane::Vector2 mTileOffset;
    float mTimer;
    bool mSlidingOut;
    bool mReversed;
    unsigned int mNextScreen;
    Torvane::SharedPtr<Torvane::Curve> mCurve;
};

} // namespace Rururuvo
