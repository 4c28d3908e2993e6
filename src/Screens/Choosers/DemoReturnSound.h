#pragma once

namespace Rururuvo {

// Leaving for the demo tears the sound manager down (screen 31); a screen
// that the player comes back to must rebuild it and re-apply the stored
// sound and music switches before it plays anything.
void reinitSoundAfterDemo();

} // namespace Rururuvo
