#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Rururuvo {

// Stands in for a screen whose class is not written yet: it shows the class
// name, and the back key leaves it, so every path through the game can be
// walked.
class PlaceholderScreen : public VLScreen {
public:
    struct Row {
        unsigned int screenId;
        const char* className;
        // The piece of work that replaces the stand-in.
        const char* replacedBy;
    };

    explicit PlaceholderScreen(unsigned int screenId);

    void enter() override;
    void exit() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override;

    // The stand-in row of an id, or null when the id names no screen or its
    // real class exists.
    static const Row* rowFor(unsigned int screenId);

    const Row* mRow;
    Torvane::PropertyList mProperties;
};

} // namespace Rururuvo
