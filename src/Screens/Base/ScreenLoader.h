#pragma once

namespace Torvane {
class GameScreen;
}

namespace Rururuvo {

// Turns screen ids into screen objects for the screen manager; ids that name
// no screen give null.
class ScreenLoader {
public:
    // request points to a ScreenManager::ScreenLoadParams.
    void screenFromName(void* request);

    // A new screen for the id, or null when the id names no screen.
    static Torvane::GameScreen* createScreen(unsigned int screenId);

    // Creates the one loader of the run and hands it to the screen manager
    // at priority 50. Calling it again does nothing.
    static void install();
    // Forgets the loader (the screen manager's reset drops its callback). For tests.
    static void reset();

private:
    static ScreenLoader* sInstance;
};

} // namespace Rururuvo
