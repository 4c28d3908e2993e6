#pragma once

#include "ScreenManagement/Transition.h"

#include <vector>

namespace Torvane {

// Fills the screen with a grid of blocks in random order and empties it
// again, in the covering colour.
class Transition_Block : public Transition {
public:
    Transition_Block();

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    float mAngle;
    Vector2 mBlockSize;
    Vector2 mPosition;
    // One flag per block, row by row; set blocks are drawn.
    std::vector<bool> mBlocks;
    int mBlockCount;
    // How many blocks the current half has changed so far.
    int mShownCount;
    int mColumns;
    int mRows;

private:
    void _setGrid(int columns, int rows);
    // Flips `count` random blocks that are not yet `state` to `state`.
    void _flipRandomBlocks(int count, bool state);
    // Brings the current half's changed blocks up to `fraction` of the grid.
    void _advanceTo(float fraction, bool state);
};

} // namespace Torvane
