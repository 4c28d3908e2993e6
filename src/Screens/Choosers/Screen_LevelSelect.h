/*
 * Joins the screen's engine hooks, its layout steps and the state they share in one class. Control
 * comes in through the VLScreen overrides, through messageRx for broadcasts, and through member
 * functions handed out as callbacks. Sprites, strands, the character and the particle set are raw
 * pointers that the destructor frees, while curves and textures are shared. The current pack is
 * not a member: it is kept in GameSettings and outlives the screen.
 */
#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Curve.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Utilities/MessageReceiver.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {
// Declarations suffice because the class holds only pointers to these. The source file includes
// the full types that its destructor deletes.
class ParticleSet;
class SkeletonActor;
class Sprite;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

class SeaweedStrand;

// The level grid of one pack: up to twenty level buttons over the
// storyline's backdrop, with the storyline character, rising bubbles, the
// lost levels' chest and seaweed, calendar gifts and the share buttons. With
// no pack chosen it lists the editor level files of a content folder instead.
class Screen_LevelSelect : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int LEVEL_BUTTON_COUNT = 20;
    // With LEVEL_BUTTON_COUNT this spans widget ids 10 to 29.
    static constexpr int FIRST_LEVEL_BUTTON = 10;
    // The listing ids, 703 to 1703, lie clear of the level button ids, so an id alone tells the
    // two kinds apart.
    static constexpr int FIRST_LISTING_ENTRY = 703;
    static constexpr int LAST_LISTING_ENTRY = 1703;

    Screen_LevelSelect();
    // Frees the raw pointers the screen owns; widgets are not deleted here.
    ~Screen_LevelSelect() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition) override;
    void backKeyPressed() override;
    void notifyTransitionPhaseChange(unsigned int phase) override;
    bool messageRx(const Torvane::Message& message) override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // Entry and layout.
    void _applyStorylineFixups();
    // True means the pack was locked and the screen stack has already been replaced.
    bool _leaveLockedPack();
    void _createCharacter();
    void _buildUI();

    // The level grid.
    void _finishedLoadingWidgets(void* result);
    void _dressButtonTemplate();
    void _buildChest();
    void _loadLevelList();
    // The flag is passed by reference, so the function can change the caller's value for this
    // level.
    void _dressBonusRow(int index, const std::string& name, bool& unlocked);
    void _dressUnlockedButton(int index, int stars, int collectibleFound);
    void _addCollectibleMark(int index, int collectibleFound);
    void _giveCalendarIcon(int index);
    void _putGiftOver(int index);
    void _chestBurst();
    void _dressPackArt();
    void _showStarCount();
    void _showTitle();
    void _buildLostDecorations();

    // Frame, events and messages.
    void _startSelectedLevel();
    void _updateGifts(float dt);
    void _updateShare(float dt);
    void _updateParticles(float dt);
    void _addBubble();
    // One particle of the screen's set, its fade-out off; only gift sparkles fall.
    void _addParticle(const Torvane::Vector2& position, const Torvane::Vector2& previous, float angle,
                      const Torvane::Vector2& size, float lifetime, int textureIndex, bool falls);
    // Takes a gift index, not a widget id.
    void _playUnlockAnimationForSprite(int giftIndex);
    void _spriteAnimationEventCallback(void* event);
    void _treasureSpriteAnimationEventCallback(void* event);
    void _pressLevelButton(int widgetId);
    void _showCalendarStartDate(int index);
    // Reports through the reference whether the message was dealt with, as it returns nothing.
    void _networkAnswer(const Torvane::Message& message, bool& handled);
    void _pushPackChooser();
    std::string _shareText() const;

    // Editor folder listing and developer widgets.
    void _requestFolderListing();
    // A level of the folder listing: into the editor in edit mode, else played.
    void _startListedLevel(const std::string& file);
    void _showFolderListing(const Torvane::Message& message);
    void _chooseListingEntry(int entry);
    void _chooseListedLevel(int listIndex);
    void _developerUnlock(bool all);

    // Null when the id is unknown or belongs to another kind of widget.
    Torvane::Widget_PushButton* _button(int id) const;
    Torvane::Vector2 _onScreenSize(Torvane::Widget* widget) const;
    // The default empty list serves messages that carry no properties.
    void _send(int id, const Torvane::PropertyList& properties = Torvane::PropertyList()) const;

    bool mPlaySelectedLevel;
    bool mStartUnlockSequence;
    std::vector<std::string> mLevelNames;
    std::vector<std::string> mLevelFiles;
    std::vector<bool> mLevelUnlocked;
    std::vector<int> mStarburstIds;
    // Owned; stays null for storylines other than ST_POBBLE and ST_TOLVEK.
    Torvane::SkeletonActor* mCharacter;
    Torvane::Color mLightingColor;
    float mLockedPressTime;
    float mButtonTextScale;
    Torvane::Vector2 mButtonSize;
    // Both curves are requested once, in the constructor, and shared with the curve manager's
    // callers through the pointer type.
    Torvane::SharedPtr<Torvane::Curve> mLockedPressCurve;
    Torvane::SharedPtr<Torvane::Curve> mGiftPopCurve;
    int mLockedPressWidgetId;
    // Filled from the Folder0, Folder1 and following keys, in number order with missing ones left
    // out.
    std::vector<std::string> mFolders;
    std::vector<std::string> mSubFolders;
    // Starts false and is switched on by the mere presence of the EditMode key.
    bool mEditMode;
    bool mFacebookPending;
    bool mTweetPending;
    bool mShareActive;
    int mShareState;
    float mShareTime;
    Torvane::Color mShareButtonTextColor;
    // Owned; null until enter creates it.
    Torvane::ParticleSet* mParticles;
    // Indexed like the texture tables in the source file: 0 and 1 are bubbles, 2 and 3 yellow gift
    // particles, 4 and 5 purple ones.
    std::vector<Torvane::SharedPtr<Torvane::Texture>> mParticleTextures;
    float mMusicFadeTime;
    // Set back to zero on each enter.
    float mTime;
    // Owns its sprites; the destructor deletes each one and then clears the vector.
    std::vector<Torvane::Sprite*> mGiftSprites;
    std::vector<float> mGiftTimes;
    std::vector<bool> mGiftOpening;
    // Links a gift sprite to a widget and owns neither side; the destructor does not delete
    // through this map.
    std::map<Torvane::Sprite*, Torvane::Widget*> mGiftButtons;
    // Set to 0.25 when the transition reports kTransitionDone, and 0 from construction.
    float mUnlockDelay;
    int mUnlockIndex;
    Torvane::Vector2 mGiftEndScale;
    Torvane::Vector2 mGiftScale;
    // This and mChestLid are owned and may be null.
    Torvane::Sprite* mChestFront;
    Torvane::Sprite* mChestLid;
    // Not owned, unlike the chest sprites above: the destructor leaves it alone.
    Torvane::Widget* mRisingBonusButton;
    Torvane::Vector2 mBonusStartPos;
    Torvane::Vector2 mBonusEndPos;
    float mBonusRiseTime;
    int mBonusWidgetId;
    int mParticleLayer;
    float mBonusFadeTime;
    int mBonusFadeWidgetId;
    Torvane::Color mButtonTextColor;
    // The strands here and in mBackSeaweed are deleted separately, so one strand must never be put
    // in both vectors.
    std::vector<SeaweedStrand*> mFrontSeaweed;
    std::vector<SeaweedStrand*> mBackSeaweed;
    int mSecretTapCount;

    // Shares its index with mCalendarLevelIconSprites, so the two sizes must stay equal.
    static const char* const mCalendarLevelIconTextures[3];
    static const char* const mCalendarLevelIconSprites[3];
    static const char* const mTreasureLidSprite;
    static const char* const mTreasureBodySprite;
};

} // namespace Rururuvo
