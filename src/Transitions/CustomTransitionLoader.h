#pragma once

namespace Rururuvo {

// The game's place in the engine's list of transition factories. The game
// uses only the engine's own transitions, so it makes none; it is asked
// after the engine's factory.
class CustomTransitionLoader {
public:
    // Appends the game's factory once; later calls do nothing.
    static void init();
    // Forgets the factory (the transition loader's reset drops its callback). For tests.
    static void reset();

    // request points to a TransitionLoader::TransitionLoadParams.
    void transitionFromName(void* request);

private:
    static CustomTransitionLoader* sInstance;
};

} // namespace Rururuvo
