/*
 * Handles the pickup of an item: it records the find, lays a picture widget over the item's place
 * on the screen, starts the pop and fly timers and then reports to analytics. World position and
 * size are converted with the camera as it stands at that moment, and the results are also kept as
 * the start of the flight. A flag in the player database decides which analytics event is sent, if
 * any.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Graphics/Camera.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/Collectible.h"
#include "Math/ScreenCoord.h"
#include "World/World.h"

#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Property;
using Torvane::Vector2;

// The lookup and the store below both use this key, so they must keep sharing it.
const char* const kFirstSightedEvent = "FirstCollectibleSighted";

} // namespace

// Records the find for the results and pops the item's picture up where it
// was found; the frame then flies it to its slot. Unlocking is the win's.
void Screen_WaterTest::_collectibleCallback(void* params)
{
    // The cast is unchecked, so the caller must pass a CollectibleCollectedParameters; only null
    // is caught.
    const auto* pickup = static_cast<const World::CollectibleCollectedParameters*>(params);
    if (!pickup)
        return;
    const int id = pickup->collectibleID;
    mCurrentCollectible = id;
    // This follows the latest pickup, whereas mCollectibleFound is only ever set here. A ghost
    // picked up after a real find therefore leaves the find recorded.
    mNewCollectible = !pickup->isGhost;
    mTolvekCollectible = pickup->isFood;
    if (!pickup->isGhost)
        mCollectibleFound = true;

    Torvane::Widget_Label* picture = _label(12);
    {
        // Food and collectibles are looked up in separate tables, so the id means something only
        // together with isFood.
        Torvane::DatabaseIterator row("Basename", pickup->isFood ? "FoodInfo" : "CollectibleInfo", "ID=?", "",
                                      {Torvane::DatabaseValue(id)});
        // Without a row the picture keeps the layout's texture.
        if (row.next() && picture)
            picture->setBGTexture(Torvane::TextureManager::getManager()->getTexture(
                "/Textures/" + row.getStringAtIndex(0) + ".png", Torvane::SharedPtr<Torvane::Callback>(),
                Torvane::FileManager::PlatformPolicy(0), false));
    }

    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Vector2 camera = mCamera->getPosition();
    const Vector2 view = mCamera->getSize();
    // Half the view is added because the camera position is its centre. With the camera at y 10
    // and a view height of 8, an item at y 12 gives (10 + 4 - 12) / 8 = 0.25, a quarter of the way
    // down the screen.
    const Vector2 at(screen.x * (pickup->position.x - camera.x + view.x * 0.5f) / view.x,
                     screen.y * (camera.y + view.y * 0.5f - pickup->position.y) / view.y);
    // Screen sizes are positive although screen y runs downwards.
    const Vector2 size = mCamera->worldSizeToScreenSize(
        Vector2(std::fabs(pickup->spriteSize.x), std::fabs(pickup->spriteSize.y)));
    if (picture) {
        picture->setLocalPosition(at);
        picture->setBaseSize(size);
        const Torvane::Color colour = pickup->isGhost ? Collectible::GHOST_COLOR : Torvane::Color::White;
        picture->mBGColor = colour;
        picture->mTextColor = colour;
    }
    mCollectibleIconStartPos = at;
    mCollectibleIconStartSize = size;
    mCollectibleFlyTimer = 1.0f;
    mCollectiblePopTimer = 0.5f;
    // Shown last, when texture, place, size and tint are already set.
    _showWidget(12, true);

    bool hasRow = false;
    bool seenBefore = false;
    {
        Torvane::DatabaseIterator sighted("EventValue", "PlayerData", "EventName=?", "",
                                          {Torvane::DatabaseValue(kFirstSightedEvent)});
        hasRow = sighted.next();
        seenBefore = hasRow && ProgressValue::read(ProgressValue::PV_FLAG, sighted, 0) != 0;
    }
    // Without the row no event is sent, but the pickup state and the picture set up above remain.
    if (!hasRow)
        return;
    Torvane::PropertyList event;
    event.setValueForKey("Event", Property(std::string("MiscEvent")));
    if (seenBefore) {
        event.setValueForKey("CollectibleCollected", Property(id));
        event.setValueForKey("NewCollectible", Property(mNewCollectible ? 1 : 0));
        event.setValueForKey("TolvekCollectible", Property(mTolvekCollectible ? 1 : 0));
        _sendAnalytics(event);
    } else if (pickup->isFood) {
        // Storing 1 makes the next pickup read the flag as set and take the branch above.
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {1, kFirstSightedEvent});
        event.setValueForKey("FirstCollectibleCollected", Property(id));
        _sendAnalytics(event);
    }
}

} // namespace Rururuvo
