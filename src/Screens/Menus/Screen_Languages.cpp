/*
 * Lets the player pick a display language and applies the choice once it is confirmed. enter()
 * starts the layout load, whose callback copies a button and a name image per language from two
 * templates and marks the running language. Taps then move the mark and mSelectedLanguage, while
 * the game's own language stays as it is. The confirm button compares the choice with
 * mStartingLanguage: an equal one leaves at once, a different one starts the steps that update()
 * carries out, one per frame. Both ways end in backKeyPressed(), which goes to the settings
 * screen.
 */
#include "Screens/Menus/Screen_Languages.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const char* const kLayout = "/Data/SN_Languages.xml";
const int kMenuMusicGroup = 1;

// These ids have to match the layout file. Copied buttons count up from 101 and copied labels from
// 201, so at most 99 languages fit before a button would take the label template's id 200.
enum WidgetIds : int {
    W_BACKGROUND = 0,
    W_CONFIRM = 1,
    W_APPLYING = 2,
    W_BUTTON_TEMPLATE = 100,
    W_LABEL_TEMPLATE = 200,
};

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The marked button wears the "disabled" textures but still takes taps; _handleLanguageButtonTap()
// ignores a tap on it. A null widget or one of another type is passed over, so callers can hand in
// the result of getWidget() unchecked.
void setButtonTextures(Torvane::Widget* widget, bool selected)
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget);
    if (!button)
        return;
    button->mNormalTexture = texture(selected ? "/Textures/button_disabled.png" : "/Textures/button.png");
    button->mHighlightTexture =
        texture(selected ? "/Textures/button_disabled_highlight.png" : "/Textures/button_highlight.png");
    button->_applyTile();
}

} // namespace

Screen_Languages::Screen_Languages()
    : VLScreen(ST_Languages), Torvane::MessageReceiver(Torvane::MC_APPLICATION),
      mLightingTexture(texture("/Textures/credits_lighting.png")), mLanguageCount(0),
      mSelectedLanguage(Torvane::LANGUAGE_ENGLISH_NTSC), mStartingLanguage(Torvane::LANGUAGE_ENGLISH_NTSC),
      mSelectedButton(0), mApplying(false), mApplyStep(0)
{
}

Screen_Languages::~Screen_Languages() {}

// A language without a case here gets the English name image, so a new entry in the language list
// needs its own case as well.
std::string Screen_Languages::_getTextureNameForLanguage(Torvane::Language language)
{
    switch (language) {
    case Torvane::LANGUAGE_FRENCH_NTSC:
        return "QLH_UI_lg_french.png";
    case Torvane::LANGUAGE_ITALIAN:
        return "QLH_UI_lg_italian.png";
    case Torvane::LANGUAGE_GERMAN:
        return "QLH_UI_lg_german.png";
    case Torvane::LANGUAGE_DUTCH:
        return "QLH_UI_lg_dutch.png";
    case Torvane::LANGUAGE_SPANISH_NTSC:
        return "QLH_UI_lg_spanish.png";
    case Torvane::LANGUAGE_JAPANESE:
        return "QLH_UI_lg_japanese.png";
    case Torvane::LANGUAGE_KOREAN:
        return "QLH_UI_lg_korean.png";
    case Torvane::LANGUAGE_CHINESE_SIMPLIFIED:
        return "QLH_UI_lg_chinese_simp.png";
    case Torvane::LANGUAGE_CHINESE_TRADITIONAL:
        return "QLH_UI_lg_chinese_trad.png";
    case Torvane::LANGUAGE_RUSSIAN:
        return "QLH_UI_lg_russian.png";
    default:
        return "QLH_UI_lg_english.png";
    }
}

void Screen_Languages::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("page_view"));
    analytics.setValueForKey("player_id", Torvane::Property("NULL"));
    analytics.setValueForKey("location", Torvane::Property("screen_languages"));
    Torvane::Message message(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    message.mProperties = analytics;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);

    _buildUI();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Both tests are needed: the group may still be set while nothing sounds. If the menu music
    // already plays, it runs on without a restart.
    const bool menuMusicPlays = sound->getCurrentMusicGroup() == kMenuMusicGroup && sound->isMusicPlaying();
    if (!menuMusicPlays && GameSettings::musicOn)
        sound->playMusicFromGroup(kMenuMusicGroup, false);
}

void Screen_Languages::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Languages>(this, &Screen_Languages::_finishedLoadingWidgets)));
}

void Screen_Languages::_finishedLoadingWidgets(void* data)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    // After a failed load the screen stays without its buttons. backKeyPressed() needs no widget,
    // so the player can still leave.
    if (!result || !result->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: the languages layout did not load\n",
                                kLayout);
        return;
    }
    _setUpLanguages();
    if (auto* background = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_BACKGROUND)))
        background->setTileAnimation(RururuvoConstants::TILE_SPEED);
}

void Screen_Languages::_setUpLanguages()
{
    auto* buttonTemplate = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(W_BUTTON_TEMPLATE));
    auto* labelTemplate = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_LABEL_TEMPLATE));
    if (!buttonTemplate || !labelTemplate) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "%s: the language button and label templates (100, 200) are missing\n", kLayout);
        return;
    }
    const int count = GameSettings::mLanguageCount;
    const int half = count / 2;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Torvane::Vector2 origin = buttonTemplate->getLocalPosition();
    Torvane::Vector2 position = origin;
    for (int i = 0; i < count; ++i) {
        const Torvane::Language language = GameSettings::mLanguageList[i];
        Torvane::Widget_PushButton* button = GameSettings::copyAndFormatButton(
            buttonTemplate, FIRST_BUTTON + i, 0, Torvane::Vector2(), "", "", "", false, false);
        Torvane::Widget_Label* label =
            GameSettings::copyAndFormatLabel(labelTemplate, FIRST_LABEL + i, 0, Torvane::Vector2(), "",
                                             _getTextureNameForLanguage(language), false, true, false);

        // With 11 languages half is 5: buttons 0 to 4 go down the left column, 0.125 to 0.625 of
        // the screen height below the template; button 5 starts the right column 0.46 of the width
        // further on, 6 to 9 follow it down, and the last one sits alone in the middle at 0.8 of
        // the height. With 10 languages the right column holds four. The order of the tests
        // matters for one or two languages, where the last button is also the one at half and
        // takes the column start.
        if (i < half) {
            position.y += 0.125f * screen.y;
        } else if (i == half) {
            position = Torvane::Vector2(position.x + 0.46f * screen.x, origin.y + 0.125f * screen.y);
        } else if (i == count - 1) {
            position = Torvane::Vector2(0.5f * screen.x, 0.8f * screen.y);
        } else {
            position.y += 0.125f * screen.y;
        }

        if (button) {
            button->setLocalPosition(position);
            mWidgetMgr->addWidget(button, 0);
        }
        if (label) {
            label->setLocalPosition(position);
            label->_setTextTopLeft();
            mWidgetMgr->addWidget(label, 0);
        }
        ++mLanguageCount;

        // Both languages start out equal, so confirming without a tap counts as no change. If no
        // listed language is the current one, mSelectedButton stays 0 and no button is marked.
        if (language == Torvane::TextManager::mCurrentLanguage) {
            mSelectedLanguage = language;
            mStartingLanguage = language;
            mSelectedButton = FIRST_BUTTON + i;
            setButtonTextures(button, true);
        }
    }
    buttonTemplate->mVisible = false;
    labelTemplate->mVisible = false;
}

void Screen_Languages::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
    if (!mApplying)
        return;
    // Confirming sets step 1, and the counter goes up by one per update, so a frame can be drawn
    // between two steps. After step 3 it stands at 4, where further updates fall into the default
    // case and do nothing.
    switch (mApplyStep) {
    case 1:
        if (Torvane::Widget* applying = mWidgetMgr->getWidget(W_APPLYING))
            applying->mVisible = true;
        break;
    case 2:
        GameSettings::setCurrentLanguage(mSelectedLanguage);
        break;
    case 3:
        backKeyPressed();
        break;
    default:
        break;
    }
    ++mApplyStep;
}

void Screen_Languages::draw(int layer)
{
    if (layer == 0)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    // The batch is flushed before the blend mode changes, since its quads would otherwise be drawn
    // with the mode set for the next part. Widget layer 0 therefore lies under the lighting and
    // the layers from 1 up stay untouched by it.
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    mSpriteBatch.flush();

    // The lighting is multiplied onto the background.
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    Blending::multiplied();
    if (mLightingTexture)
        mSpriteBatch.drawQuad(mLightingTexture, screen * 0.5f, 0.0f, screen * 1.05f, Torvane::Color::White,
                              Torvane::VCBM_MODULATE);
    mSpriteBatch.flush();

    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, -1);
    mSpriteBatch.flush();
}

void Screen_Languages::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == W_CONFIRM) {
        if (mSelectedLanguage != mStartingLanguage) {
            mApplying = true;
            mApplyStep = 1;
            // With input off and held fingers dropped, a late tap on a language button can't
            // change mSelectedLanguage before step 2 reads it.
            mWidgetMgr->mInputEnabled = false;
            mWidgetMgr->_clearFingers();
        } else {
            backKeyPressed();
        }
    } else if (widgetId >= FIRST_BUTTON && widgetId < FIRST_BUTTON + GameSettings::mLanguageCount) {
        // The range test above keeps the list index valid: id 101 gives index 0, and the highest
        // id accepted gives the last entry.
        _handleLanguageButtonTap(widgetId);
    }
}

void Screen_Languages::_handleLanguageButtonTap(int widgetId)
{
    const Torvane::Language language = GameSettings::mLanguageList[widgetId - FIRST_BUTTON];
    if (language == mSelectedLanguage)
        return;
    // The early return above ensures that the old and the new button differ, so clearing the old
    // mark doesn't undo the new one. mSelectedButton is overwritten last because the old id is
    // needed until then.
    setButtonTextures(mWidgetMgr->getWidget(widgetId), true);
    if (mSelectedButton != 0)
        setButtonTextures(mWidgetMgr->getWidget(mSelectedButton), false);
    mSelectedLanguage = language;
    mSelectedButton = widgetId;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "[Screen_Languages] Language Selected:(%s)\n",
                            Torvane::TextManager::languageToString(language).c_str());
}

void Screen_Languages::backKeyPressed()
{
    // Reached from the back key, from the confirm button and from the last apply step; the flag
    // lets the first call through and stops a second one from changing the screen stack again
    // during the fade.
    if (mLeaving)
        return;
    mLeaving = true;
    // The whole stack is replaced by a new settings screen, whatever lay beneath this one.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_Settings);
    commitWithStandardFade();
}

} // namespace Rururuvo
