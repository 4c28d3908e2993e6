/*
 * Asks for the player's age, keeps the answer and moves on. enter requests the layout, and the
 * load callback finishes the setup: it fills the label, creates the spinner and starts the slide
 * in. Spinner events then go through _onAgeChange into mAge, which the confirm button stores.
 * mBoot separates the two uses: at first start the gate cannot be backed out of and leads to the
 * main menu, while otherwise it slides back to the profile settings.
 */
#include "Screens/Menus/Screen_AgeGate.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "PlayerData/StoredAge.h"
#include "Database/DatabaseManager.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetLayoutLoader.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <string>
#include <vector>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const char* const kLayout = "/Data/SN_AgeGate.xml";
const int kMenuMusicGroup = 1;
const int kSpinnerSoundGroup = 142;
const int kAgeEvent = StoredAge::kEvent;
// Asks the age when the layout file cannot: the question, the chosen age,
// the spinner's place and the confirm button, in the shipped layout's places.
const char* const kBuiltInLayout = R"(<Widgets texturePath="/Textures/">
  <Widget type="WT_LABEL" id="0" pos="0.5 0.5 0 0" size="1 1 0 0" layer="0" priority="10"
          texBGName="bg_tile_bright.jpg" numTiles="3 3" tileForceAspect="1:1"/>
  <Widget type="WT_LABEL" id="24" pos="0.5 0.2 0 0" size="0.7 0.06 0 0" layer="2" font="normal"
          text="AGE_QUESTION" textColorRGB="255 255 255"/>
  <Widget type="WT_LABEL" id="22" pos="0.5 0.262 0 0" size="0.6 0.05 0 0" layer="2" font="normal"
          textColorRGB="255 236 160"/>
  <Widget type="WT_PUSH_BUTTON" id="23" pos="0.5 0.84 0 0" size="0 0 140 48" layer="2"
          texNormalName="button.png" texHilightName="button_highlight.png" font="normal" text="OK"
          textColorRGB="255 255 255" edgePaddingRelative="0.12"/>
  <Widget type="WT_LABEL" id="220" pos="0.5 0.52 0 0" size="0 0 90 200" layer="2" visible="false"/>
</Widgets>)";

// The first and last sliding ids are the bounds given to mSlide. Spinner, age label, confirm
// button and the built-in question (24) lie between them; the back button and the spinner's
// placeholder lie outside. A new control that should move with the page needs an id in that range.
enum WidgetIds : int {
    W_BACK = 10,
    W_FIRST_SLIDING = 20,
    W_SPINNER = 21,
    W_AGE_LABEL = 22,
    W_CONFIRM = 23,
    W_LAST_SLIDING = 25,
    W_SPINNER_PLACE = 220,
};

void send(int32_t id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

Torvane::PropertyList screenName()
{
    Torvane::PropertyList properties;
    properties.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_AgeGate)));
    return properties;
}

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

} // namespace

Screen_AgeGate::Screen_AgeGate()
    : VLScreen(ST_AgeGate), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mBoot(false), mSpinner(nullptr),
      mAgeLabel(nullptr), mAge(-1)
{
}

Screen_AgeGate::~Screen_AgeGate() {}

// An age held in memory wins over the database, and the database file is read directly when no
// database is open. The result is 0 when no row exists, -1 when the stored age is negative, and
// the age otherwise, so callers treat anything below 1 as unanswered. found may be null; it tells
// a missing row from a stored value.
int Screen_AgeGate::readStoredAge(bool* found)
{
    using namespace RururuvoConstants;
    if (GameSettings::heldAge >= 1) {
        if (found)
            *found = true;
        return GameSettings::heldAge;
    }
    bool exists = false;
    int64_t stored = 0;
    if (Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap())) {
        Torvane::DatabaseIterator row(PlayerDataFieldNames[3], PlayerDataFieldNames[0],
                                      std::string(PlayerDataFieldNames[2]) + "=?", "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue(PlayerDataEventNames[kAgeEvent])});
        exists = row.next();
        if (exists)
            stored = row.getLongAtIndex(0);
    } else {
        // A file the game could not open for writing still holds the answer.
        exists = StoredAge::read(GameSettings::playerDatabasePath(), stored);
    }
    if (found)
        *found = exists;
    if (!exists)
        return 0;
    // A negative age is the seed's "not asked yet"; a known one is read at
    // full width, never as the low bits of a damaged value.
    return stored < 0 ? -1 : static_cast<int>(ProgressValue::counted(ProgressValue::PV_COUNT, stored));
}

// A successful write clears heldAge, so later reads go back to the database. After a failed one
// heldAge carries the answer, which is why the confirm handler can go on without looking at the
// return value.
bool Screen_AgeGate::storeAge(int age)
{
    using namespace RururuvoConstants;
    const bool stored =
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_AGE, {PlayerDataEventNames[kAgeEvent], age});
    // Not asked again in this run for an answer the file did not take.
    GameSettings::heldAge = stored ? -1 : age;
    if (!stored)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "player database: the age was not stored; it holds for this run\n");
    return stored;
}

void Screen_AgeGate::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Only the presence of the key matters; its value is not read.
    if (properties.keyExists("BootSet"))
        mBoot = true;
    mSlide.readKeys(properties);
}

void Screen_AgeGate::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("page_view"));
    analytics.setValueForKey("location", Torvane::Property("screen_agegate"));
    send(MID_LogAnalyticsEvent, analytics);

    // The curve is requested before the widgets because the widget callback is what starts the
    // slide.
    mSlide.loadCurve(Torvane::SharedPtr<Torvane::Callback>());
    _buildUI();

    if (!mBoot) {
        Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
        // Menu music that is already playing is left alone, so opening the gate from the settings
        // does not restart it.
        const bool menuMusicPlays = sound->getCurrentMusicGroup() == kMenuMusicGroup && sound->isMusicPlaying();
        if (!menuMusicPlays && GameSettings::musicOn)
            sound->playMusicFromGroup(kMenuMusicGroup, false);
    }
    // No banner while the age is asked.
    send(MID_HideAds, screenName());
}

void Screen_AgeGate::regainedTop()
{
    send(MID_ShowAds, screenName());
}

// The rest of the setup waits for the callback. Until it has run, mAgeLabel and mSpinner are null.
void Screen_AgeGate::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_AgeGate>(this, &Screen_AgeGate::_finishedLoadingWidgets)));
}

void Screen_AgeGate::_finishedLoadingWidgets(void* data)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    // The age is never skipped: without a layout that can ask it, shipped or
    // downloaded, the gate asks through its built-in widgets.
    const bool canAsk = result && result->ok && mWidgetMgr->getWidget(W_SPINNER_PLACE) &&
                        dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_CONFIRM));
    if (!canAsk) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "%s cannot ask the age; the built-in age gate asks it\n", kLayout);
        // Whatever the failed layout did create is removed first, so that no widget shares an id
        // with the built-in ones.
        mWidgetMgr->clearAndDestroyAllWidgets();
        Torvane::WidgetLayoutLoader(std::vector<Torvane::WidgetManager*>{mWidgetMgr})
            .parseFile("built-in age gate", kBuiltInLayout);
    }

    if (!mBoot)
        mSlide.startBackground(*mWidgetMgr);
    else if (Torvane::Widget* back = mWidgetMgr->getWidget(W_BACK))
        back->mVisible = false;

    // Looked up only now, because the fallback above destroys the widgets of the first load.
    mAgeLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_AGE_LABEL));
    const int stored = readStoredAge();
    _onAgeChange(stored);
    // The spinner has to exist before placeOffside runs, or it would not be moved off with the
    // other sliding widgets.
    _createSpinner(stored);

    mSlide.placeOffside(*mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING);
    mSlide.startIn();
}

void Screen_AgeGate::_createSpinner(int storedAge)
{
    Torvane::Widget* place = mWidgetMgr->getWidget(W_SPINNER_PLACE);
    if (!place)
        return;
    // The invisible placeholder supplies position and size. A base size of 90 by 200 at a world
    // scale of 2 gives a spinner of 180 by 400.
    const Torvane::Vector2 scale = place->getWorldScale();
    mSpinner = new Torvane::Widget_NumberSpinner(
        W_SPINNER, place->getWorldPosition(),
        Torvane::Vector2(place->mBaseSize.x * scale.x, place->mBaseSize.y * scale.y));
    mSpinner->mBGTexture = texture("/Textures/spinner_frame.png");
    mSpinner->mCellTexture = texture("/Textures/spinner_cell.png");
    mSpinner->setLayer(2);
    mSpinner->setPadding(0.09f, 0.03f);
    mSpinner->setSelection(storedAge);
    if (Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal")) {
        // The spinner draws every digit from one picture: the page the digits
        // lie on, which in a font of many pages need not be the first.
        const auto& pages = font->getPageTextures();
        const std::string digits = "0123456789";
        unsigned int first = 0;
        const Torvane::BitmapFont::GlyphInfo* zero = font->getGlyph(first, digits);
        const int page = zero ? zero->page : 0;
        // A page number outside the font's list leaves the digit picture unset instead of reading
        // past the end.
        if (page >= 0 && static_cast<size_t>(page) < pages.size())
            mSpinner->mDigitTexture = pages[static_cast<size_t>(page)];
        for (unsigned int index = 0; index < digits.size(); ++index) {
            // The digit is copied before index is handed to getGlyph, so the rectangle's number
            // does not depend on what that call does with its argument.
            const unsigned int digit = index;
            const Torvane::BitmapFont::GlyphInfo* glyph = font->getGlyph(index, digits);
            // A glyph on another page is skipped, since its rectangle would point into the wrong
            // picture. The height test prevents a division by zero; a glyph of 12 by 16 passes a
            // width ratio of 0.75.
            if (glyph && glyph->page == page && glyph->size.y > 0.0f)
                mSpinner->setNumberRect(static_cast<int>(digit), glyph->textureRect, glyph->size.x / glyph->size.y);
        }
    }
    mWidgetMgr->addWidget(mSpinner, 2);
}

// Keeps label, mAge and confirm button in step, for the stored age as well as for each spinner
// change. Both 0 and -1 show the prompt and disable the button.
void Screen_AgeGate::_onAgeChange(int age)
{
    if (mAgeLabel)
        mAgeLabel->setText(age < 1 ? Torvane::TextManager::getString("SELECT_AGE") : std::to_string(age));
    mAge = age;
    if (Torvane::Widget* confirm = mWidgetMgr->getWidget(W_CONFIRM))
        confirm->setEnabled(age >= 1);
}

void Screen_AgeGate::update(float elapsed, bool)
{
    if (mSlide.updateDelta(elapsed, *mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING))
        mSlide.leave(*mWidgetMgr, Torvane::PropertyList());
    mWidgetMgr->update(elapsed);
}

void Screen_AgeGate::draw(int layer)
{
    SettingsPageSlide::drawPage(layer, *mWidgetMgr, mSpriteBatch);
}

int Screen_AgeGate::coveringLayer() const
{
    // At first start the gate stands over the whole main menu, which need not be drawn.
    return SettingsPageSlide::backgroundCoversView(*mWidgetMgr) ? 1 : -1;
}

void Screen_AgeGate::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    switch (widgetId) {
    case W_SPINNER:
        _onAgeChange(ret.valInt1);
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kSpinnerSoundGroup, 1.0f, 1.0f);
        break;
    case W_CONFIRM:
        // Repeats the button's own condition, so an age below 1 is not stored even if the event
        // arrives.
        if (mAge < 1)
            break;
        storeAge(mAge);
        // Sent after storeAge, so anyone who calls readStoredAge in response gets the new answer,
        // even if the write failed.
        send(MID_LoadAds);
        // First start needs its own way out, because backKeyPressed returns at once while mBoot is
        // set.
        if (mBoot) {
            GameSettings::goMainMenu(false);
            commitWithStandardFade();
        } else {
            backKeyPressed();
        }
        break;
    case W_BACK:
        // Leaves without storing, so an age chosen on the spinner but not confirmed is dropped.
        backKeyPressed();
        break;
    default:
        break;
    }
}

void Screen_AgeGate::backKeyPressed()
{
    // At first start the question cannot be dismissed unanswered. mLeaving keeps a repeated press
    // from starting the slide out a second time.
    if (mBoot || mLeaving)
        return;
    mLeaving = true;
    mSlide.startOut(ST_SettingsProfile, true);
}

} // namespace Rururuvo
