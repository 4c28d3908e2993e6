/*
 * Shows a grid of colours and lets a finger choose one. _setupColorSwatches computes the cell size
 * and the colours, row after row; _updateFinger turns a touch into a selected cell, and draw
 * paints the grid with the selection last. Touches only set mChanged and mFire, which update
 * reports and clears. Drawing and hit testing share mSwatchSize and mEdgePadding, so both must
 * follow the same layout.
 */
#include "Graphics/GUI/Widget_ColorPicker.h"

#include "Graphics/QuadHelper.h"
#include "Graphics/SpriteBatch.h"

#include <cmath>

namespace Torvane {

namespace {

const float kRadiansToDegrees = 57.295776f;

} // namespace

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_COLOR_PICKER, position, size, WO_PORTRAIT, 1), mRows(0), mColumns(0), mEdgePadding(0),
      mEdgeAmount(0.0f), mChanged(false), mSelectedColumn(0), mSelectedRow(0), mFireOnUp(false), mFire(false)
{
}

Widget_ColorPicker::~Widget_ColorPicker() = default;

bool Widget_ColorPicker::_hasGrid() const
{
    return mRows > 0 && mColumns > 0;
}

void Widget_ColorPicker::_setupColorSwatches()
{
    mSwatchColors.clear();
    // Layouts set rows and columns one at a time; a grid without both has no swatches.
    if (!_hasGrid()) {
        mSwatchSize = Vector2(0.0f, 0.0f);
        return;
    }
    const float padding = static_cast<float>(mEdgePadding);
    // The padding is taken off on both sides: 220 by 120 with padding 10, ten columns and five
    // rows gives swatches of 20 by 20.
    mSwatchSize = (getSize() - Vector2(padding, padding) * 2.0f) /
                  Vector2(static_cast<float>(mColumns), static_cast<float>(mRows));
    mSwatchColors.resize(static_cast<size_t>(mRows) * static_cast<size_t>(mColumns));
    for (int row = 0; row < mRows; ++row) {
        // Runs from 0 in the first row to 1 in the last. A single row stays at 0, which avoids
        // dividing by zero.
        const float t = mRows > 1 ? static_cast<float>(row) / static_cast<float>(mRows - 1) : 0.0f;
        for (int column = 0; column < mColumns; ++column) {
            // With 13 columns each step is 30 degrees. The last column would come to 360, the same
            // red as the first, but it is used for greys instead.
            float hue = mColumns > 1 ? static_cast<float>(column) / static_cast<float>(mColumns - 1) * 360.0f : 0.0f;
            float saturation = 1.0f;
            float value = 1.0f;
            // The last column runs from white in the first row to black in the last. A grid of one
            // column therefore has only greys.
            if (column == mColumns - 1) {
                hue = 0.0f;
                saturation = 0.0f;
                value = 1.0f - t;
            } else {
                // Rows above the middle lose saturation and rows below it lose value. With
                // mEdgeAmount 0.8 and five rows, the first row has saturation 0.2, the middle one
                // is the pure hue and the last has value 0.2.
                const float k = mEdgeAmount * (2.0f * t - 1.0f);
                if (2.0f * t - 1.0f > 0.0f)
                    value = 1.0f - k;
                else
                    saturation = 1.0f + k;
            }
            mSwatchColors[static_cast<size_t>(mColumns * row + column)] = Color::fromHSV(hue, saturation, value);
        }
    }
}

void Widget_ColorPicker::setBGTexture(SharedPtr<Texture> texture)
{
    mBGTexture = texture;
    mBGUVRect = _wholeTexture(texture);
}

void Widget_ColorPicker::setSwatchTexture(SharedPtr<Texture> texture)
{
    mSwatchTexture = texture;
    mSwatchUVRect = _wholeTexture(texture);
}

void Widget_ColorPicker::setSwatchHilightTexture(SharedPtr<Texture> texture)
{
    mSwatchHilightTexture = texture;
    mSwatchHilightUVRect = _wholeTexture(texture);
}

// Selects the cell under the finger. A touch outside the grid leaves the earlier selection as it
// is.
void Widget_ColorPicker::_updateFinger(FingerInfo* finger)
{
    if (!_hasGrid() || mSwatchSize.x <= 0.0f || mSwatchSize.y <= 0.0f)
        return;
    // Turns the touch back by the widget's angle, so that the cells line up with the axes.
    const Vector2 local = (finger->curPosition - getWorldPosition()).rotated(-_getAngle());
    const float padding = static_cast<float>(mEdgePadding);
    // Measured from the inner corner in units of one swatch: (2.4, 1.7) is column 2, row 1.
    const Vector2 cell = (local - (getSize() * -0.5f + Vector2(padding, padding))) / mSwatchSize;
    // Truncation toward zero, as the layouts were tuned with.
    const float columnF = std::trunc(cell.x);
    const float rowF = std::trunc(cell.y);
    // Compared as floats, because converting a value that does not fit an int is undefined. Since
    // -0.6 truncates to zero, a touch less than one cell before the grid still picks the first
    // column or row.
    if (columnF < 0.0f || rowF < 0.0f || columnF >= static_cast<float>(mColumns) ||
        rowF >= static_cast<float>(mRows))
        return;
    mSelectedColumn = static_cast<int>(columnF);
    mSelectedRow = static_cast<int>(rowF);
    mChanged = true;
    // With mFireOnUp set, touching and dragging only report a change, and the choice is fired when
    // the finger lifts.
    if (!mFireOnUp)
        mFire = true;
}

bool Widget_ColorPicker::update(float, WidgetActionRet& ret)
{
    if (!mChanged && !mFire)
        return false;
    ret.valBool = mFire;
    // The same index as in mSwatchColors: with 12 columns, row 2 and column 3 give 27. valBool
    // tells a fired choice from a mere change.
    ret.valInt1 = mColumns * mSelectedRow + mSelectedColumn;
    mChanged = false;
    mFire = false;
    return true;
}

bool Widget_ColorPicker::acceptNewFingerDown(int, FingerInfo* finger)
{
    _updateFinger(finger);
    return true;
}

bool Widget_ColorPicker::acceptNewFingerEntered(int, FingerInfo*)
{
    return false;
}

bool Widget_ColorPicker::releaseFingerMoved(int, FingerInfo* finger)
{
    _updateFinger(finger);
    return false;
}

bool Widget_ColorPicker::releaseFingerStayed(int, FingerInfo*)
{
    return false;
}

void Widget_ColorPicker::releaseFingerUp(int, FingerInfo*)
{
    // Fires the cell selected last; the place of the lift is not tested again.
    if (mFireOnUp)
        mFire = true;
}

bool Widget_ColorPicker::releaseFingerLeft(int, FingerInfo*)
{
    return true;
}

void Widget_ColorPicker::notifyFingerLost(int, FingerInfo*) {}

// Centre of a swatch measured from the widget's top left corner, before any rotation.
Vector2 Widget_ColorPicker::_swatchOffset(int row, int column) const
{
    const float padding = static_cast<float>(mEdgePadding);
    return Vector2(padding, padding) + mSwatchSize * 0.5f +
           Vector2(static_cast<float>(column) * mSwatchSize.x, static_cast<float>(row) * mSwatchSize.y);
}

void Widget_ColorPicker::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    // QuadHelper is given degrees, while the sprite batch takes the angle in radians.
    const float degrees = angle * kRadiansToDegrees;
    const Vector2 size = getSize();
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    if (mBGTexture)
        batch->drawQuad(mLayer, mBGTexture, centre, angle, size, mBGUVRect, Color::White, VCBM_MODULATE);
    else
        QuadHelper::drawQuadColored(centre, degrees, size, Color(0, 0, 0, 153));
    // If rows or columns changed since the colours were built, indexing by the new counts could
    // run past the array, so only the background is drawn.
    if (!_hasGrid() || mSwatchColors.size() != static_cast<size_t>(mRows) * static_cast<size_t>(mColumns))
        return;

    const Vector2 topLeft = size * -0.5f;
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column) {
            const Vector2 at = centre + (topLeft + _swatchOffset(row, column)).rotated(angle);
            const Color& color = mSwatchColors[static_cast<size_t>(mColumns * row + column)];
            if (mSwatchTexture)
                batch->drawQuad(mLayer, mSwatchTexture, at, angle, mSwatchSize, mSwatchUVRect, color, VCBM_MODULATE);
            else
                QuadHelper::drawQuadColored(at, degrees, mSwatchSize, color);
        }
    }

    // The selection may date from a larger grid.
    if (mSelectedRow >= mRows || mSelectedColumn >= mColumns)
        return;
    const Vector2 at = centre + (topLeft + _swatchOffset(mSelectedRow, mSelectedColumn)).rotated(angle);
    const Color& selected = mSwatchColors[static_cast<size_t>(mColumns * mSelectedRow + mSelectedColumn)];
    if (mSwatchHilightTexture) {
        batch->drawQuad(mLayer, mSwatchHilightTexture, at, angle, mSwatchSize, mSwatchHilightUVRect, selected,
                        VCBM_MODULATE);
    } else {
        // Being 4 larger each way, the white quad leaves a border of 2 around the selected swatch.
        QuadHelper::drawQuadColored(at, degrees, mSwatchSize + Vector2(4.0f, 4.0f), Color::White);
        QuadHelper::drawQuadColored(at, degrees, mSwatchSize, selected);
    }
}

} // namespace Torvane
