#pragma once

#include "Fluids/GridCell.h"
#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Rururuvo {

// A patch of algae that hides part of the level (also Tolvek's food). The
// world covers the hider's area with algae cells and hands them to it;
// contaminated water eats them one by one, lava burns them all at once, and
// each cell that goes is reported so that the world clears it.
class AlgaeHider : public InteractiveObject {
public:
    enum AlgaeState : int {
        ALGAE_CELL_REMOVED = 3,
        ALGAE_BURNED = 4,
    };

    struct AlgaeHiderCallbackParameters {
        int state;
        AlgaeHider* hider;
        Torvane::Vector2 particlePosition;
        GridCell cell;
        bool quiet;
    };

    AlgaeHider(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~AlgaeHider() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    // False, storing nothing, once the hider holds its algae count.
    bool addAlgae(GridCell cell);
    // Every cell goes, newest first, each reported.
    void removeAll();


    Torvane::SharedPtr<Torvane::Callback> mCallback;
    int mAlgaeCount;
    std::vector<GridCell> mAlgaeCells;

private:
    void _removeNewest(const Torvane::Vector2& particlePosition, bool quiet);
    void _report(int state, const Torvane::Vector2& particlePosition, const GridCell& cell, bool quiet);
};

void registerAlgaeHiderKind();

} // namespace Rururuvo
