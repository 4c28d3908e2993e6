/*
 * Covers the screen block by block in random order, then clears the blocks the same way. mBlocks
 * holds one flag per grid cell; update flips enough flags to match the progress from _advance, and
 * draw paints a quad for each flag that is set. Changing the grid goes through _setGrid, which
 * keeps the counts, block size and flags in step.
 */
#include "ScreenManagement/Transition_Block.h"

#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/Random.h"

#include <algorithm>

namespace Torvane {

namespace {
constexpr int kDefaultColumns = 10;
constexpr int kDefaultRows = 15;
// Beyond this a block is smaller than any screen's pixel; it also keeps the
// float-to-int conversion and the flag vector in bounds.
constexpr float kMaxDimension = 1024.0f;
} // namespace

Transition_Block::Transition_Block()
    : mAngle(0.0f), mBlockCount(0), mShownCount(0), mColumns(kDefaultColumns), mRows(kDefaultRows)
{
    Transition_Block::setup(0.0f);
}

void Transition_Block::setup(float seconds)
{
    _resetRun(seconds);
    mAngle = 0.0f;
    mColor = Color(0, 0, 0, 255);
    _setGrid(kDefaultColumns, kDefaultRows);
}

void Transition_Block::setup(float seconds, const PropertyList& properties)
{
    Transition::setup(seconds, properties);
    // Read after the base setup, which puts the default grid back first.
    if (const Property* value = properties.getValueForKey(tk_blockDimensions)) {
        const Vector2 dimensions = value->asVector2();
        // NaN fails these comparisons too and ends in the error branch. Fractions are cut off, so
        // 12.7 gives 12 columns.
        if (dimensions.x >= 1.0f && dimensions.y >= 1.0f && dimensions.x <= kMaxDimension &&
            dimensions.y <= kMaxDimension)
            _setGrid(static_cast<int>(dimensions.x), static_cast<int>(dimensions.y));
        else
            Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                           "Transition_Block: blockDimensions '%s' out of range 1..1024, keeping %d x %d\n",
                           value->asString().c_str(), mColumns, mRows);
    }
    _readFlag(properties, tk_blockIn, mIn);
    _readFlag(properties, tk_blockOut, mOut);
}

// Both arguments must be at least 1, since they are divisors here and in draw. On a 320 x 480
// screen, 10 x 15 gives 150 blocks of 32 x 32, all cleared.
void Transition_Block::_setGrid(int columns, int rows)
{
    mColumns = columns;
    mRows = rows;
    mBlockSize = Vector2(ScreenCoord::sScreenSize.x / static_cast<float>(columns),
                         ScreenCoord::sScreenSize.y / static_cast<float>(rows));
    mBlockCount = columns * rows;
    mShownCount = 0;
    mBlocks.assign(static_cast<size_t>(mBlockCount), false);
}

unsigned int Transition_Block::update(float elapsedSec)
{
    float t = 0.0f;
    const Stage stage = _advance(elapsedSec, t);
    switch (stage) {
    case STAGE_COVERING:
        _advanceTo(t, true);
        break;
    case STAGE_COVERED:
        // Fills in the blocks that rounding down left open. The count restarts at 0 because the
        // second half counts cleared blocks.
        mBlocks.assign(mBlocks.size(), true);
        mShownCount = 0;
        break;
    case STAGE_MIDDLE:
    case STAGE_HELD:
        break;
    case STAGE_UNCOVERING:
        _advanceTo(t, false);
        break;
    case STAGE_DONE:
        mBlocks.assign(mBlocks.size(), false);
        break;
    }
    return _phaseOf(stage);
}

// mShownCount is the number flipped in this half, not the number visible. With 150 blocks, a
// fraction of 0.5 and 70 already flipped, the target is 75 and 5 more are flipped.
void Transition_Block::_advanceTo(float fraction, bool state)
{
    const int target = std::min(mBlockCount, static_cast<int>(static_cast<float>(mBlockCount) * fraction));
    const int n = target - mShownCount;
    if (n < 1)
        return;
    mShownCount = target;
    _flipRandomBlocks(n, state);
}

void Transition_Block::_flipRandomBlocks(int count, bool state)
{
    // Rejection sampling ends only while blocks in the other state remain.
    const int remaining = static_cast<int>(std::count(mBlocks.begin(), mBlocks.end(), !state));
    count = std::min(count, remaining);
    for (int n = 0; n < count; ++n) {
        size_t index = 0;
        // Draws again whenever the block is already in the wanted state, so picks take more tries
        // as a half nears its end.
        do {
            index = static_cast<size_t>(Random::next() % mBlockCount);
        } while (mBlocks[index] == state);
        mBlocks[index] = state;
    }
}

void Transition_Block::draw()
{
    _beginDraw(true);
    for (int i = 0; i < mBlockCount; ++i) {
        if (!mBlocks[static_cast<size_t>(i)])
            continue;
        // Cells run row by row: with 10 columns and 15 rows, index 23 is column 3, row 2, centred
        // at (112, 80) on a 320 x 480 screen.
        const int column = i % mColumns;
        const int row = i / mColumns;
        mPosition = _screenPoint((static_cast<float>(column) + 0.5f) / static_cast<float>(mColumns),
                                 (static_cast<float>(row) + 0.5f) / static_cast<float>(mRows));
        mSpriteBatch.drawQuadColored(mPosition, mAngle, mBlockSize, mColor);
    }
    _endDraw();
}

} // namespace Torvane
