/*
 * Lists a folder of level files, turns the answer into rows and icons to press, and lets a
 * developer unlock calendar levels. _requestFolderListing asks the host for the folder that
 * mFolders spells out; the reply comes through messageRx to _showFolderListing, which fills
 * GameSettings::mLevelList and builds the widgets. A chosen level becomes an index into that list
 * plus the mPlaySelectedLevel flag, which update() acts on later. Folders take the first rows, so
 * a row number and a list index differ by the number of folders.
 */
#include "Screens/Choosers/Screen_LevelSelect.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Rururuvo {

namespace {

// handleEvent matches this id as a plain 0 in its switch, so the two must change together.
const int kIconList = 0;
const int kEditToggle = 99;
// handleEvent has its own constant for this id; keep both values equal.
const int kListToggle = 700;
const int kListGroup = 701;
const int kScroller = 699;
// Distance between rows as a share of the screen height: at a height of 960 rows are 72 apart, so
// row 3 sits at 216.
const float kRowHeight = 0.075f;

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// A name the host lists may still not be a plain entry of the folder.
bool listable(const std::string& name)
{
    // A ".." let through could end up in mFolders and make the next request ask for a folder above
    // the open one.
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos;
}

void stopMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (sound->isMusicPlaying())
        sound->stopMusic();
}

} // namespace

// Sends the request and returns; the rows appear once messageRx gets MID_ReportDropboxFiles. With
// mFolders holding "a" and "b" the folder asked for is "/Content/Levels/a/b".
void Screen_LevelSelect::_requestFolderListing()
{
    // Emptied before the reply, so an index chosen meanwhile fails the range check in
    // _startSelectedLevel instead of opening a file of the previous folder.
    GameSettings::mLevelList.clear();
    std::string folder = "/Content/Levels";
    for (const std::string& component : mFolders)
        folder += "/" + component;
    Torvane::PropertyList request;
    request.setValueForKey("extension", Torvane::Property("png"));
    request.setValueForKey("dir", Torvane::Property(folder));
    _send(MID_ListDropboxFiles, request);
}

// Reads the entries under the keys "0", "1" and so on up to "count", sorts them into folders and
// levels, then adds one row per item. With 2 folders and 3 levels, rows 0 and 1 are folders and
// row 4 is level index 2. A missing count means no rows, and a missing key skips just that entry.
void Screen_LevelSelect::_showFolderListing(const Torvane::Message& message)
{
    GameSettings::mLevelList.clear();
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG,
                            "Screen_LevelSelect::messageRx - got level file list...\n");
    const Torvane::Property* countValue = message.mProperties.getValueForKey("count");
    const int count = countValue ? countValue->asInt() : 0;
    std::vector<std::string> levels;
    for (int i = 0; i < count; ++i) {
        const Torvane::Property* entry = message.mProperties.getValueForKey(std::to_string(i));
        if (!entry)
            continue;
        const std::string name = Torvane::StringHelper::removePath(entry->asString());
        if (!listable(name)) {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_LevelSelect: listed entry \"%s\" skipped\n", name.c_str());
            continue;
        }
        const std::string extension = Torvane::StringHelper::getExtension(name);
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, " --> extension getted: %s\n",
                                extension.c_str());
        // A name equal to its own extension has none, and such an entry is taken as a folder.
        if (extension == name) {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, " --> DIRECTORY: %s\n", name.c_str());
            // The root and the folders already on the open path are left out, so a subfolder that
            // shares its name with one of them gets no row.
            bool inPath = name == "Levels";
            for (const std::string& folder : mFolders)
                inPath = inPath || folder == name;
            if (!inPath)
                mSubFolders.push_back(name);
            continue;
        }
        // Level paths start at "/Levels/", without the "/Content" used in the request: file
        // "x.png" in folder "a" becomes "/Levels/a/x.png".
        std::string path = "/Levels/";
        for (const std::string& folder : mFolders)
            path += folder + "/";
        path += name;
        GameSettings::mLevelList.push_back(path);
        levels.push_back(path);
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, " --> %s\n", path.c_str());
    }
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "------- end of list.\n");

    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const int folders = static_cast<int>(mSubFolders.size());
    const int rows = folders + static_cast<int>(levels.size());
    auto* group = dynamic_cast<Torvane::Widget_Group*>(mWidgetMgr->getWidget(kListGroup));
    if (group) {
        // The group is centred on its rows: 10 rows on a 960 high screen put the centre at 360,
        // and the height is 720 plus 288 of extra room.
        group->setLocalPosition(Torvane::Vector2(0.5f * screen.x, 0.5f * static_cast<float>(rows) * kRowHeight * screen.y));
        group->setBaseSize(Torvane::Vector2(group->mBaseSize.x, (static_cast<float>(rows) * kRowHeight + 0.3f) * screen.y));
    }
    const bool hasFont = Torvane::FontManager::getInstancePtr()->getFont("normal") != nullptr;
    // Creates a hidden row whose id encodes its number, which handleEvent turns back into an
    // entry. The button is returned so that the caller can recolour it.
    auto addRow = [&](int row, const std::string& text) {
        auto* button = new Torvane::Widget_PushButton(
            FIRST_LISTING_ENTRY + row, Torvane::Vector2(0.5f * screen.x, static_cast<float>(row) * kRowHeight * screen.y),
            Torvane::Vector2(0.8f * screen.x, 0.05f * screen.y), texture("/Textures/bg_tile.jpg"), false);
        // A dark strip under light text: the names stay readable over the
        // character, the water and the light middle of the background.
        button->mColor = Torvane::Color(0, 0, 0, 170);
        button->mTextColor = Torvane::Color(255, 255, 255, 255);
        button->mTextHighlightColor = Torvane::Color(255, 230, 140, 255);
        if (hasFont)
            button->setFont("normal");
        button->mText = text;
        button->_resizeFont();
        button->setLayer(5);
        button->mVisible = false;
        mWidgetMgr->addWidget(button, 2);
        if (group)
            group->addWidget(button);
        return button;
    };
    for (int j = 0; j < folders; ++j)
        addRow(j, mSubFolders[static_cast<size_t>(j)])->mColor = Torvane::Color(10, 40, 90, 200);
    auto* icons = dynamic_cast<Torvane::Widget_IconList*>(mWidgetMgr->getWidget(kIconList));
    for (size_t k = 0; k < levels.size(); ++k) {
        // Icons carry the level index itself, while the row added next is shifted by the folder
        // count.
        if (icons)
            icons->addIcon(levels[k], static_cast<int>(k));
        addRow(folders + static_cast<int>(k),
               Torvane::StringHelper::removeExtension(Torvane::StringHelper::removePath(levels[k])));
    }

    auto* scroller = new Torvane::Widget_ScrollableGroup(kScroller, screen * 0.5f, screen);
    if (group)
        scroller->setGroup(group);
    scroller->setDirectionMask(Torvane::Vector2(0.0f, 1.0f));
    mWidgetMgr->addWidget(scroller, 2);
    scroller->snapTo(Torvane::Vector2(0.0f, -1.0f));
    scroller->mVisible = false;
    const int current = GameSettings::currentLevelIndex;
    if (current != -1 && mWidgetMgr->getWidget(FIRST_LISTING_ENTRY + current))
        scroller->snapTo(FIRST_LISTING_ENTRY + current);

    // From here the display switches from icons to rows, once the rows, their group and the
    // scroller exist.
    if (Torvane::Widget* iconList = mWidgetMgr->getWidget(kIconList))
        iconList->mVisible = false;
    if (Torvane::Widget_PushButton* toggle = _button(kListToggle)) {
        toggle->setEnabled(true);
        toggle->mText = Torvane::TextManager::getString("ICONS");
        toggle->_resizeFont();
    }
    if (group)
        group->mVisible = true;
    scroller->mVisible = true;
    for (int id = FIRST_LISTING_ENTRY; id <= LAST_LISTING_ENTRY; ++id)
        if (Torvane::Widget* entry = mWidgetMgr->getWidget(id))
            entry->mVisible = true;
}

// Takes a row number. A folder row reopens this screen one level deeper; other rows select a
// level. With "a" open, choosing "b" passes Folder0 "a", Folder1 "b" and FolderSize 2.
void Screen_LevelSelect::_chooseListingEntry(int entry)
{
    const int folders = static_cast<int>(mSubFolders.size());
    if (entry < folders) {
        // An index from the old folder would point at an unrelated file in the new one; -1 stands
        // for no level.
        GameSettings::currentLevelIndex = -1;
        mFolders.push_back(mSubFolders[static_cast<size_t>(entry)]);
        Torvane::PropertyList deeper;
        for (size_t i = 0; i < mFolders.size(); ++i)
            deeper.setValueForKey("Folder" + std::to_string(i), Torvane::Property(mFolders[i]));
        deeper.setValueForKey("FolderSize", Torvane::Property(static_cast<int>(mFolders.size())));
        auto* editToggle = dynamic_cast<Torvane::Widget_Toggle*>(mWidgetMgr->getWidget(kEditToggle));
        if (!editToggle || !editToggle->mOn)
            deeper.setValueForKey("EditMode", Torvane::Property(1));
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_LevelSelect, deeper);
        Torvane::ScreenManager::commitScreenChanges();
        return;
    }
    stopMusic();
    // With 2 folders, row 4 becomes list index 2. An index past the end is caught in
    // _startSelectedLevel.
    GameSettings::currentLevelIndex = entry - folders;
    mPlaySelectedLevel = true;
}

void Screen_LevelSelect::_chooseListedLevel(int listIndex)
{
    stopMusic();
    GameSettings::currentLevelIndex = listIndex;
    mPlaySelectedLevel = true;
}

// Unlocks the first locked level of type 2 in the pack, or with all set each one found, and covers
// its button with a gift sprite that the unlock sequence then opens.
void Screen_LevelSelect::_developerUnlock(bool all)
{
    Torvane::DatabaseIterator rows("Name, Unlocked, Type", "LevelInfo", "PackName = ?", "",
                                   Torvane::DatabaseValues{GameSettings::currentLevelPackName});
    bool first = true;
    for (int i = 0; i < LEVEL_BUTTON_COUNT && rows.next(); ++i) {
        // Skipped rows still advance i, which keeps row i matched with button FIRST_LEVEL_BUTTON +
        // i.
        if (rows.getIntAtIndex(2) != 2 || ProgressValue::read(ProgressValue::PV_FLAG, rows, 1) != 0)
            continue;
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK_BY_NAME, {rows.getStringAtIndex(0)});
        Torvane::Widget_PushButton* button = _button(FIRST_LEVEL_BUTTON + i);
        if (button) {
            button->mNormalTexture = texture("/Textures/level_icon_0.png");
            button->_applyTile();
            button->mText = std::to_string(i + 1);
            button->_resizeFont();

            auto* gift = new Torvane::Sprite("gift" + std::to_string(i), button->getWorldPosition(), 0.0f, mGiftScale,
                                             0);
            gift->loadFromXML(mCalendarLevelIconSprites[i % 3], Torvane::SharedPtr<Torvane::Callback>());
            // The first gift sets the scale for those after it: a 120 wide button over a 240 wide
            // sprite gives 0.5, growing to 1.0 as it opens. The button must be measured before its
            // base size is set to zero below, and an empty sprite size is skipped to avoid
            // dividing by zero.
            if (first) {
                const Torvane::Vector2 buttonSize = _onScreenSize(button);
                const Torvane::Vector2 spriteSize = gift->getCurrentSize();
                if (spriteSize.x > 0.0f && spriteSize.y > 0.0f) {
                    mGiftScale = Torvane::Vector2(buttonSize.x / spriteSize.x, buttonSize.y / spriteSize.y);
                    mGiftEndScale = mGiftScale * 2.0f;
                }
            }
            gift->setLocalScale(mGiftScale);
            gift->setLayer(button->getLayer() + 1);
            button->setLocalScale(Torvane::Vector2(1.0f, 1.0f));
            // Shrunk to nothing under the gift; _updateGifts grows the button back while the gift
            // fades.
            button->setBaseSize(Torvane::Vector2(0.0f, 0.0f));
            button->mTextScale = 0.0f;
            // The callback keeps a plain pointer to this screen, so the gift must not be updated
            // after the screen is gone.
            gift->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_LevelSelect>(
                this, &Screen_LevelSelect::_spriteAnimationEventCallback));
            // These three lists are parallel: one index means the same gift in each, so they must
            // grow and be cleared together.
            mGiftSprites.push_back(gift);
            mGiftTimes.push_back(0.0f);
            mGiftOpening.push_back(false);
            mGiftButtons[gift] = button;
        }
        first = false;
        if (!all)
            break;
    }
    mStartUnlockSequence = true;
}

} // namespace Rururuvo
