/*
 * Keeps the pack list, the target page and the reveal's state in one object, which entry fills and
 * the carousel build then reads. Three numberings meet here and must not be mixed: the database
 * ID, the row, which is also the carousel page, and the index among level packs. A pack index is
 * ID minus mFirstPackID, or row minus mSpecialRowsBeforeFirstPack. Members that hold an ID, a row
 * or a target use -1 for none.
 */
#pragma once

#include "Containers/SharedPtr.h"
#include "Game/RururuvoConstants.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace Torvane {
class Sprite;
class Widget_Label;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// The pack chooser: the packs of the first storyline as pages of a carousel,
// with their locks and star requirements, a few special pages, the reveal of
// a pack that opens on this visit and the host's two advertisement tiles.
class Screen_WorldSelect : public VLScreen, public Torvane::MessageReceiver {
public:
    static const Torvane::Vector2 STAR_TILE_SPEED;

    Screen_WorldSelect();
    ~Screen_WorldSelect() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void touchDown(int fingerId, Torvane::Vector2 position) override;
    void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) override;
    void touchUp(int fingerId, Torvane::Vector2 position) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // Entry.
    void _readPackList(int stars);
    void _openDatedPack(int row, int id, long long startDate, bool unlocked);
    // firstPack and lastPack are running bounds, carried from row to row by the caller.
    void _classifyRow(const std::string& name, int id, int type, int row, int& firstPack, int& lastPack);
    void _chooseCurrentPack();
    void _unlockByStars();
    void _checkTolvekReveal();
    void _startMusic();
    void _buildUI();

    // The carousel.
    void _finishedLoadingWidgets(void* params);
    // False, with an error logged, when the layout lacks the carousel or a template.
    bool _buildCarousel();
    // Finds the page's frame and group through ids derived from the pack's, so both must already
    // be in mWidgetMgr.
    void _specialDress(int id, Torvane::Widget_PushButton* button, Torvane::Widget_Label* name);
    void _lockedDress(int id, int row, int packType, bool hasLevels, const Torvane::Color& lockColor,
                      const std::string& icon, Torvane::Widget_PushButton* button);
    void _equaliseNameScales();
    void _selectPage();

    // Header, ad zones.
    void _finishHeader();
    void _closeLayout();
    void _sendZone(int messageId, int zone);
    void _sendZoneRect(int zone, int widgetId, bool placed);

    // Frame.
    void _updateBounce(float dt);
    void _updateReveal(float dt);
    void _endRevealStep();
    void _updateZones(float dt);
    void _enableMenuButtons();
    void _spriteAnimationEventCallback(void* event);

    // Events.
    void _pressPack(int id);
    void _pressTolvekTeaser();
    void _pressPobbleTeaser();
    void _pressCalendar();
    void _showLockedNotice(int packIndex);
    void _bounce(int widgetId);
    void _standardChange(unsigned int screenId);
    void _teaserChange(bool pobble);
    void _hideZones();
    void _openDialogue(const Torvane::PropertyList& properties);
    void _openDeveloperDialogue(int stage);
    void _developerYes(int stage);

    bool _isRegularPack(int id) const { return id >= mFirstPackID && id <= mLastPackID; }
    // Takes a pack index, not an ID or a row.
    bool _packOpen(int packIndex) const;
    int _starsNeeded(int packIndex) const;
    std::string _packName(int packIndex) const;
    void _send(int id, const Torvane::PropertyList& properties = Torvane::PropertyList()) const;

    // Row to travel to, or -1 to stay on the current pack. From loadPropertyList until the end of
    // _readPackList it may still be a pack index.
    int mMoveToPack;
    int mSpecialRowsBeforeFirstPack;
    int mRevealPackID;
    bool mPackJustUnlocked;
    float mRevealTimer;
    // _selectPage starts it at 1 for a pack just unlocked, 5 for an open pack or a special page,
    // and 4 for a closed pack or the Tolvek reveal.
    int mRevealStep;
    Torvane::Color mStarLabelColor;
    Torvane::Color mLockColor;
    Torvane::Vector2 mLockBodySize;
    Torvane::Vector2 mLockTopSize;
    std::vector<std::string> mPackNames;
    std::vector<bool> mPackUnlocked;
    // Parallel to mPackNames; 0 for a pack that is open.
    std::vector<int> mStarsNeeded;
    // Parallel to mPackNames: the pack has level rows.
    std::vector<bool> mPackHasLevels;
    // One entry per row, so not parallel to mPackNames.
    std::vector<RururuvoConstants::PackType> mPackTypes;
    Torvane::Vector2 mButtonBaseSize;
    // Holds the size of the frame template, 601; the icon template's size, 701, goes to
    // mBadgeBaseSize.
    Torvane::Vector2 mIconBaseSize;
    Torvane::Vector2 mBadgeBaseSize;
    float mPulseTimer;
    Torvane::SharedPtr<Torvane::Curve> mBounceCurve;
    int mPulseWidgetID;
    int mDebugUnlockStage;
    float mMusicFadeTimer;
    // Owned by this screen, and null unless a dated pack opened on this visit.
    Torvane::Sprite* mCalendarPromoSprite;
    int mCalendarPromoPackID;
    bool mUnlockPresent;
    bool mCalendarPackPlayable;
    bool mShowTolvekReveal;
    int mStoryStarCount;
    bool mTolvekBadgeShown;
    int mMoreOmbrelRow;
    // Stays at -1 when the list has no such row. The queries ask for IDs from 0 up, so -1 matches
    // no pack; the same holds for the special ids below.
    int mGiftAppID;
    int mComingSoonID;
    int mTolvekTeaserID;
    int mMerchID;
    int mCalendarPromoID;
    int mMoreOmbrelID;
    bool mHasSecondAdZone;
    bool mAdZonesLoaded;
    bool mAdZonesHidden;
    bool mNetworkAvailable;
    int mPobblePackID;
    int mFirstPackID;
    int mLastPackID;
    // A row, unlike mTolvekTeaserID, so it can serve as target page and as slider step.
    int mTolvekTeaserRow;
    float mElapsed;
    bool mReturningFromDovelDemo;
    float mAdZoneTimer;
    // Calendar sprites whose animation ended inside their own update; freed
    // on the next frame.
    std::vector<Torvane::Sprite*> mFinishedSprites;
};

} // namespace Rururuvo
