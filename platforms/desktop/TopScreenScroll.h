#pragma once

namespace Rururuvo::Desktop {

// The plain mouse wheel over the top screen: a level in play scrolls with it
// through its own slider; every other screen leaves it to the input router,
// which makes a pinch of it. True when the screen took it.
bool scrollTopScreen(int steps);

} // namespace Rururuvo::Desktop
