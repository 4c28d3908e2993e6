/*
 * Shows a single label in place of a screen. The constructor looks the id up in a fixed table and
 * keeps the row, from which enter() later takes the label's text. An id without a row still gives
 * a working screen, with an empty label. The back key is the way out, and it acts once per screen
 * object.
 */
#include "Screens/Base/PlaceholderScreen.h"

#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kLater = "a later issue";

const PlaceholderScreen::Row kRows[] = {
    {ST_EditorObjectSelect, "Screen_EditorObjectSelect", kLater},
    {ST_EditorObjectEditor, "Screen_EditorObjectEditor", kLater},
};

} // namespace

PlaceholderScreen::PlaceholderScreen(unsigned int screenId)
    : VLScreen(screenId), mRow(rowFor(screenId))
{
    // A null row is logged as "?", because passing null for a %s is undefined.
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_WARN, "Screen %u (%s) is a placeholder until %s\n",
                            screenId, mRow ? mRow->className : "?", mRow ? mRow->replacedBy : "?");
}

const PlaceholderScreen::Row* PlaceholderScreen::rowFor(unsigned int screenId)
{
    for (const Row& row : kRows)
        if (row.screenId == screenId)
            return &row;
    return nullptr;
}

void PlaceholderScreen::loadPropertyList(const Torvane::PropertyList& properties)
{
    mProperties = properties;
}

void PlaceholderScreen::enter()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    auto* label = new Torvane::Widget_Label(0, screen * 0.5f, Torvane::Vector2(screen.x * 0.9f, screen.y * 0.1f));
    if (Torvane::FontManager::getInstancePtr()->getFont("normal"))
        label->setFont("normal");
    label->setText(mRow ? mRow->className : "");
    mWidgetMgr->addWidget(label, 0);
}

void PlaceholderScreen::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void PlaceholderScreen::draw(int layer)
{
    // The three widget passes all happen in the call for layer 1, so calls for other layers must
    // draw nothing.
    if (layer != 1)
        return;
    setScreenProjection();
    drawWidgetLayers(*mWidgetMgr, mSpriteBatch);
}

void PlaceholderScreen::backKeyPressed()
{
    if (mLeaving)
        return;
    // Set before the stack changes, so a second press during the fade cannot pop or commit again.
    mLeaving = true;
    // With a stack of one there is nothing below to return to, so the main menu is requested
    // instead of a pop.
    if (Torvane::ScreenManager::mScreenStack.size() > 1) {
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
    } else {
        GameSettings::goMainMenu(false);
        commitWithStandardFade();
    }
}

} // namespace Rururuvo
