#pragma once

#include <optional>

namespace Rururuvo {

// The desktop's stand-in for the accelerometer: arrow keys tilt the device.
// Upright, gravity reads (0, -1, 0); each held arrow adds half a g its way.
class TiltKeys {
public:
    enum Arrow { LEFT, RIGHT, UP, DOWN, ARROW_COUNT };

    struct Reading {
        float x;
        float y;
        float z;
    };

    static constexpr float kTiltPerArrow = 0.5f;

    void press(Arrow arrow);
    void release(Arrow arrow);
    // Releases every held arrow, as when the keys went up while another
    // window had the keyboard.
    void releaseAll();

    // The reading to send this frame: the tilt while any arrow is held, the
    // upright reading once after the last is released, otherwise none, so
    // that without arrows nothing is sent at all.
    std::optional<Reading> nextReading();

private:
    bool mHeld[ARROW_COUNT] = {false, false, false, false};
    bool mUprightDue = false;

    bool _anyHeld() const;
};

} // namespace Rururuvo
