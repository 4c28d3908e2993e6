#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <cstdint>
#include <vector>

namespace Torvane {

class Transition;

// Makes transitions from their numeric type through a list of factories,
// asked in order; the engine's own factory is first from program start.
class TransitionLoader {
public:
    enum TransitionType : uint32_t {
        TT_WIPE = 0,
        TT_FADE = 1,
        TT_BLOCK = 2,
        TT_SLIDE = 3,
        TT_IRIS = 4,
        TT_WIDGET_SLIDE = 5,
    };

    // Handed to each factory: it sets transition to a new one of that type,
    // or leaves it null.
    struct TransitionLoadParams {
        uint32_t type;
        Transition* transition;
    };

    // The first non-null result of the factories, or null; the caller owns it.
    static Transition* createTransition(unsigned int type);
    // The engine's factory; params points to a TransitionLoadParams.
    static void transitionFromNameDefault(void* params);

    // Back to the engine's factory alone. For tests.
    static void reset();

    static std::vector<SharedPtr<Callback>> mTransitionFunctions;
};

} // namespace Torvane
