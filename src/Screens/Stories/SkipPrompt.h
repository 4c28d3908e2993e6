#pragma once

namespace Rururuvo {

// The two-tap skip of the cut-scene screens: the first tap shows the prompt
// for a while, a tap while it shows skips. The frame that runs the timer out
// and the tap that reads it must agree on "showing", or a timer landing on
// exactly zero would hide the prompt and still let the next tap skip.
namespace SkipPrompt {

constexpr float SECONDS = 2.0f;

inline bool showing(float timer)
{
    return timer > 0.0f;
}

} // namespace SkipPrompt
} // namespace Rururuvo
