#pragma once

#include "Screens/Base/VLScreen.h"

#include <cstdint>

namespace Rururuvo {

// Measures how fast the device plays the level below it and picks the
// graphics quality and the frame-rate target from that: after a one-second
// warm-up it times windows of four seconds, steps the quality down (4, 2,
// 1) while a window averages 25 frames per second or less, stores the
// outcome in the player's settings and goes on to the world select.
class Screen_PerformanceTest : public VLScreen {
public:
    // Widget ids of the layout.
    enum WidgetIds : int {
        W_PROGRESS = 0,
        W_STEP_TEXT = 1,
        W_RATE = 2,
    };

    static constexpr float WARM_UP_SECONDS = 1.0f;
    static constexpr float WINDOW_SECONDS = 4.0f;
    static constexpr float SLOW_FRAMERATE = 25.0f;
    static constexpr float FULL_FRAMERATE = 35.0f;
    static constexpr float SHOWN_FULL_FRAMERATE = 45.0f;

    Screen_PerformanceTest();

    void enter() override;
    void exit() override {}
    void beingStacked() override;
    void regainedTop() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList&) override {}
    // The test is not interrupted.
    void backKeyPressed() override;

    // The platform's performance class of a quality level.
    static uint32_t performanceClassFor(int qualityLevel);

    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    float mWindowTime;
    int mWindowFrames;
    int mQualityLevel;
    bool mWarmedUp;
    bool mFinished;
    bool mReady;
    float mLongestFrame;
    float mSecondLongestFrame;

private:
    void _startWindow();
    void _trackFrame(float dt);
    void _showCurrentRate();
    // The window's rate without its two longest frames.
    float _windowAverage() const;
    void _endWindow();
    void _stepDown();
    void _finish(bool tooSlow, int targetFramerate);
    // Tags the platform with the quality's class and has the level below
    // and the fluids reload their textures for it.
    void _applyQuality();
};

} // namespace Rururuvo
