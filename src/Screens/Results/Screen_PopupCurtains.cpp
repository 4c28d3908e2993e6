/*
 * Moves the curtains, or in the Tolvek layout two pairs of doors, over the screen and away again.
 * A start method sets the progress, rate and direction, and _transitionUpdate then advances the
 * moves each step until the first one reaches an end. Progress 0 is the open position mFrom and 1
 * the position mTo; direction 1 runs towards mTo, -1 runs back, and 0 means at rest. The layouts
 * share this state and differ in what is placed from it.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Math/ScreenCoord.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const int kCurtainSwooshGroup = 120;
const int kDoorsCloseGroup = 240;
const int kDoorsOpenGroup = 241;
const int kDoorsSlamGroup = 242;
const float kHalfPi = 1.5707963f;

void playOnce(int group)
{
    Torvane::PropertyList properties;
    properties.setValueForKey("vol", Torvane::Property(1.0f));
    properties.setValueForKey("pitch", Torvane::Property(1.0f));
    Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(group, Torvane::SharedPtr<Torvane::Callback>(),
                                                               properties);
}

} // namespace

// Starts the move from progress 0. The duration must be above zero, as the rate is its inverse:
// 0.5 seconds gives a rate of 2, so a step of 0.1 adds 0.2. The last branch leaves mFrom and mTo
// as they were set before.
void Screen_Popup::_transitionEnter(float duration)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    for (CurtainMove& move : mCurtainMoves)
        move.mProgress = 0.0f;
    mCurtainRate = 1.0f / duration;
    if (mLayout == LAYOUT_STANDARD) {
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.2f * screen.x, 0.0f);
        mCurtainMoves[0].mTo = Torvane::Vector2(-0.2f * screen.x, 0.0f);
        mCurtainMoves[0].mDirection = 1;
        playOnce(kCurtainSwooshGroup);
    } else if (mLayout == LAYOUT_TOLVEK) {
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.5f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mTo = Torvane::Vector2(0.5f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mDirection = 1;
        playOnce(kDoorsCloseGroup);
    } else {
        mCurtainMoves[0].mDirection = 1;
        mCurtainMoves[1].mDirection = 1;
    }
}

// Starts at progress 1 and counts down, so the curtains or doors go back along the path they came
// in on.
void Screen_Popup::_transitionExit(float duration)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    for (CurtainMove& move : mCurtainMoves)
        move.mProgress = 1.0f;
    mCurtainRate = 1.0f / duration;
    if (mLayout == LAYOUT_STANDARD) {
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.2f * screen.x, 0.0f);
        mCurtainMoves[0].mTo = Torvane::Vector2(-0.2f * screen.x, 0.0f);
        mCurtainMoves[0].mDirection = -1;
        playOnce(kCurtainSwooshGroup);
    } else if (mLayout == LAYOUT_TOLVEK) {
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.5f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mTo = Torvane::Vector2(0.5f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mDirection = -1;
        playOnce(kDoorsOpenGroup);
    } else {
        mCurtainMoves[0].mDirection = -1;
        mCurtainMoves[1].mDirection = -1;
    }
}

// Like _transitionExit, except that the standard layout keeps the ends it already has and the
// doors get a nearer range.
void Screen_Popup::_transitionExitLeft(float duration)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    for (CurtainMove& move : mCurtainMoves)
        move.mProgress = 1.0f;
    mCurtainRate = 1.0f / duration;
    if (mLayout == LAYOUT_STANDARD) {
        mCurtainMoves[0].mDirection = -1;
        playOnce(kCurtainSwooshGroup);
    } else if (mLayout == LAYOUT_TOLVEK) {
        // Each door pair opens from a quarter screen further out than where
        // it closed, so the doors seem to move on towards the next level.
        mCurtainMoves[0].mFrom = Torvane::Vector2(1.5f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mTo = Torvane::Vector2(0.75f * screen.x, 0.5f * screen.y);
        mCurtainMoves[0].mDirection = -1;
        playOnce(kDoorsOpenGroup);
    } else {
        mCurtainMoves[0].mDirection = -1;
        mCurtainMoves[1].mDirection = -1;
    }
}

void Screen_Popup::_transitionUpdate(float step)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // This loop also advances the progress the doors read, so mNumCurtains must be at least 1 in
    // the door layout too.
    for (int i = 0; i < mNumCurtains; ++i) {
        CurtainMove& move = mCurtainMoves[i];
        move.mProgress = std::clamp(move.mProgress + mCurtainRate * step * static_cast<float>(move.mDirection), 0.0f,
                                    1.0f);
    }
    // Read before the directions are cleared below, so the step that reaches an end still places
    // everything exactly there.
    const bool moving = mCurtainMoves[0].mDirection != 0;
    if (mLayout != LAYOUT_TOLVEK) {
        for (int i = 0; i < mNumCurtains; ++i) {
            const CurtainMove& move = mCurtainMoves[i];
            if (moving) {
                const float p = move.mProgress;
                mCurtains[i].setTopLeftPosition(move.mFrom + (move.mTo - move.mFrom) * p,
                                                move.mFromSpacing + p * (move.mToSpacing - move.mFromSpacing));
            }
            mCurtains[i].update(step);
        }
    } else if (moving) {
        const CurtainMove& move = mCurtainMoves[0];
        // Eases the doors: halfway through, k is about 0.29, so they close slowly at first and
        // fastest at the end. On exit the progress runs down, so they start fast and slow down.
        const float k = 1.0f - std::cos(move.mProgress * kHalfPi);
        const Torvane::Vector2 p = move.mFrom + (move.mTo - move.mFrom) * k;
        // Mirrors the right door's x: 1.5 screens becomes -0.5, and both meet at 0.5.
        const Torvane::Vector2 q(screen.x - p.x, p.y);
        Torvane::Widget* doors[4] = {_widget(70), _widget(71), _widget(72), _widget(73)};
        if (doors[0])
            doors[0]->setLocalPosition(q);
        if (doors[2])
            doors[2]->setLocalPosition(p);
        // Doors 71 and 73 sit outside 70 and 72, half the two widths away less 1 or 2 units.
        if (doors[0] && doors[1])
            doors[1]->setLocalPosition(
                Torvane::Vector2(q.x + 1.0f - (doors[0]->getSize().x + doors[1]->getSize().x) * 0.5f, q.y));
        if (doors[2] && doors[3])
            doors[3]->setLocalPosition(
                Torvane::Vector2(p.x - 2.0f + (doors[2]->getSize().x + doors[3]->getSize().x) * 0.5f, p.y));
    }
    const float progress = mCurtainMoves[0].mProgress;
    // The clamp yields exactly 0 or 1 at an end, so comparing floats for equality works here. The
    // slam and dust depend on the direction and must come before it is cleared, which also keeps
    // them from repeating while at rest.
    if (progress == 0.0f || progress == 1.0f) {
        if (mCurtainMoves[0].mDirection == 1 && mLayout == LAYOUT_TOLVEK) {
            Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kDoorsSlamGroup, 1.0f, 1.0f);
            _burstDust();
        }
        for (CurtainMove& move : mCurtainMoves)
            move.mDirection = 0;
    }
}

} // namespace Rururuvo
