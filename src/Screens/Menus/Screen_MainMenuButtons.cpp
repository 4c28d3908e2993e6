/*
 * Reacts to presses on the main menu: it changes screens, sends messages to the host, plays sounds
 * and starts small animations. handleEvent first records the press, passes icon, television and
 * title presses through _secretSequencePress, and then acts on the widget id. The sequence code
 * keeps its progress in mNoteInput and mSecretSequence, and a finished sequence goes to
 * _completeSecretSequence, which opens a dialogue. mPressHistory is a separate record that
 * _checkDebugOrder reads when the debug trigger is pressed. handleFocus runs on its own path and
 * only adds finger down and finger up sounds to ordinary buttons.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <cmath>

namespace Rururuvo {

using namespace MainMenuSupport;

namespace {

// Pack icons take the ids from 1000 up to 1000 + mNumPackIcons - 1, so fixed ids must stay below
// 1000: the sequence code tells icons from other widgets by the sign of id - 1000.
// _enterAgeGateOrAds looks up ids 1, 2 and 8 as plain numbers, so renumbering here means changing
// them there too.
enum WidgetIds : int {
    W_PLAY = 0,
    W_SETTINGS = 1,
    W_SOCIAL = 2,
    W_ACHIEVEMENTS = 4,
    W_ANIMATION_TEST = 5,
    W_ACHIEVEMENTS_TEST = 6,
    W_CHARACTER = 7,
    W_SOCIAL_2 = 8,
    W_TELEVISION = 50,
    W_TITLE = 52,
    W_REWARD_ZONE = 53,
    W_VERSION = 99,
    W_CLOSE_DEVELOPER = 100,
    W_DEBUG_TRIGGER = 202,
    W_WISH_LEVEL = 600,
    W_FIRST_PACK_ICON = 1000,
};

// First of five neighbouring groups, 190 to 194; playNote adds the offset.
const int kNoteSoundGroup = 190;
const int kWrongNoteSoundGroup = 11;
const int kWrongNoteSound = 1;
const int kTitleSoundGroup = 21;
const float kPi = 3.14159265f;

int draw10001()
{
    return Torvane::Random::next() % 10001;
}

// The remainder folds the icons onto five notes: icon 7 plays group 190 + 2 = 192, the same as
// icon 2.
void playNote(int index)
{
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kNoteSoundGroup + index % 5, 1.0f, 1.0f);
}

// Empties the stack before pushing, so the new screen has no menu beneath it. The fade is
// committed last, once both stack changes have been requested.
void replaceStackWith(unsigned int screen)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(screen);
    VLScreen::commitWithStandardFade();
}

} // namespace

void Screen_MainMenu::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    // Recorded ahead of the switch, so when the debug trigger is pressed its own entry, 202 - 1000
    // = -798, is already the newest one that _checkDebugOrder sees.
    mPressHistory.push(widgetId - W_FIRST_PACK_ICON);

    bool wrongNotePlayed = false;
    const bool packIcon = widgetId >= W_FIRST_PACK_ICON && widgetId < W_FIRST_PACK_ICON + mNumPackIcons;
    // The television and the title take part in the sequences with the negative indexes -950 and
    // -948. Pop timers belong to icons only, since a negative index would fall outside the array.
    if (packIcon || widgetId == W_TELEVISION || widgetId == W_TITLE) {
        const int index = widgetId - W_FIRST_PACK_ICON;
        if (packIcon)
            mPackIconPopTimers[index] = 0.4f;
        _secretSequencePress(index, wrongNotePlayed);
    }

    // Only the television and the reward zone wait for the release; the other cases act without
    // looking at it.
    const bool released = !ret.valBool;
    switch (widgetId) {
    case W_PLAY:
        replaceStackWith(ST_WorldSelect);
        _hideAdZones(true);
        break;
    case W_SETTINGS:
        replaceStackWith(ST_Settings);
        _hideAdZones(true);
        break;
    case W_SOCIAL:
        send(MID_LogAnalyticsEvent, list({{"Event", Torvane::Property("MiscEvent")}, {"Facebook", Torvane::Property(1)}}));
        send(MID_OpenLink, list({{"URLName", Torvane::Property(0)}}));
        break;
    case W_ACHIEVEMENTS:
        send(MID_ShowAchievements);
        break;
    case W_ANIMATION_TEST:
        // Pushed without emptying the stack first, unlike replaceStackWith, so the menu stays
        // below the test screen.
        Torvane::ScreenManager::pushScreen(ST_AnimationTest,
                                           list({{"CameraSize", Torvane::Property(Torvane::Vector2(64.0f, 96.0f))},
                                                 {"CameraPos", Torvane::Property(Torvane::Vector2(0.0f, 0.0f))}}));
        commitWithStandardFade();
        _hideAdZones(true);
        break;
    case W_ACHIEVEMENTS_TEST:
        Torvane::ScreenManager::pushScreen(ST_AchievementsTest, Torvane::PropertyList());
        commitWithStandardFade();
        _hideAdZones(true);
        break;
    case W_CHARACTER:
        if (mButtonLockTimer == 0.0f && mPobbleActor) {
            // The test above needs exactly 0.0f, so even this tiny value blocks further touches
            // until the timer is back at zero.
            mButtonLockTimer = 0.00001f;
            mPobbleActor->playAnimationFromGroup("Touch", Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_ONCE, 0,
                                                 true);
        }
        break;
    case W_SOCIAL_2:
        send(MID_LogAnalyticsEvent, list({{"Event", Torvane::Property("MiscEvent")}, {"Twitter", Torvane::Property(1)}}));
        send(MID_OpenLink, list({{"URLName", Torvane::Property(1)}}));
        break;
    case W_TELEVISION:
        if (released) {
            send(MID_LogAnalyticsEvent, list({{"Event", Torvane::Property("navigation_action")},
                                              {"button_pressed", Torvane::Property("pobble_tv")},
                                              {"from_location", Torvane::Property("screen_mainmenu")}}));
            send(MID_OpenLink, list({{"URLName", Torvane::Property(7)}}));
        }
        break;
    case W_TITLE:
        if (mTitlePopTimer <= 0.0f) {
            mTitlePopTimer = 0.75f;
            // A wrong note has already sounded for this same press, so the title keeps quiet, but
            // its particles still fly.
            if (!wrongNotePlayed)
                Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kTitleSoundGroup, 1.0f, 1.0f);
            _titleParticles();
        }
        break;
    case W_REWARD_ZONE:
        if (released)
            send(MID_OpenFacebookPage);
        break;
    case W_CLOSE_DEVELOPER:
        for (int id : {W_CLOSE_DEVELOPER, W_VERSION, W_ANIMATION_TEST, W_ACHIEVEMENTS_TEST})
            if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
                widget->mVisible = false;
        break;
    case W_DEBUG_TRIGGER:
        _checkDebugOrder();
        break;
    case W_WISH_LEVEL:
        GameSettings::goPlayLevel("/Levels/make_a_wish", -1, std::vector<int>());
        GameSettings::mBirthdayLevelPlayed = true;
        _hideAdZones(true);
        break;
    default:
        break;
    }
}

// Advances one of two hidden sequences by one press: 1 is MELODY with 6 notes, 2 is CHEAT with 10.
// The first note chooses the sequence, and the number of notes in mNoteInput is the position to
// compare next. A match plays the note and returns early; a miss resets the progress.
// wrongNotePlayed is only written when the wrong note sound plays, so the caller must set it to
// false beforehand.
void Screen_MainMenu::_secretSequencePress(int index, bool& wrongNotePlayed)
{
    const bool packIcon = index >= 0;
    if (mSecretSequence == 0) {
        if (index == MELODY[0])
            mSecretSequence = 1;
        else if (index == CHEAT[0])
            mSecretSequence = 2;
    }
    const int position = mNoteInput.getCount();
    bool matched = false;
    // Compared by remainder, so icons 2, 7 and 12 count as the same note here, while the cheat
    // sequence wants the exact index.
    if (mSecretSequence == 1 && index % 5 == MELODY[position]) {
        matched = true;
        mNoteInput.push(index);
        playNote(index);
        if (mNoteInput.getCount() == 6)
            _completeSecretSequence(1, "MELODY");
    } else if (mSecretSequence == 2 && index == CHEAT[position]) {
        matched = true;
        mNoteInput.push(index);
        playNote(index);
        if (mNoteInput.getCount() == 10)
            _completeSecretSequence(2, "CHEAT CODE");
    }
    if (matched)
        return;

    // With fewer than two notes entered the player is probably just tapping icons, so a miss
    // sounds like a normal note. The press may also be the first note of a new attempt, and it is
    // then pushed after the reset, which has to leave the count at zero for the positions to be
    // right.
    if (position < 2) {
        if (packIcon)
            playNote(index);
        mNoteInput.setCapacity(10);
        mSecretSequence = 0;
        if (index == CHEAT[0] || index == MELODY[0]) {
            mSecretSequence = index == CHEAT[0] ? 2 : 1;
            mNoteInput.push(index);
        }
    } else {
        // From the third note on a miss is heard as an error, and the failed press does not start
        // a new attempt.
        Torvane::SoundManager::getInstancePtr()->playSoundSpecific(kWrongNoteSoundGroup, kWrongNoteSound, 1.0f);
        wrongNotePlayed = true;
        mNoteInput.setCapacity(10);
        mSecretSequence = 0;
    }
}

// Clears the input and the chosen sequence first, so the next press begins from nothing, and
// stores the level before the dialogue is opened.
void Screen_MainMenu::_completeSecretSequence(int level, const char* name)
{
    mNoteInput.setCapacity(10);
    mSecretSequence = 0;
    mSecretLevel = level;
    if (level == 1)
        GameSettings::currentStoryline = 0;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "YOU'RE MY HYPOTHETICAL **%s** HERO!! <3\n",
                            name);
    _pushDialogue(list({{"DialogueType", Torvane::Property(1)},
                        {"Header", Torvane::Property(Torvane::TextManager::getString("ONE_STAR_WIN"))},
                        {"Body", Torvane::Property(Torvane::TextManager::getString("WANNA_PLAY"))},
                        {"ID", Torvane::Property(3)}}));
}

// Compares ten presses with DEBUG_ORDER, oldest first: with a count of 10, k = 0 asks for
// getNewest(9) and k = 9 for getNewest(0). Below ten presses the history is left to grow;
// otherwise it is reset whether or not the order matched.
void Screen_MainMenu::_checkDebugOrder()
{
    const int count = mPressHistory.getCount();
    if (count < 10)
        return;
    bool matches = true;
    for (int k = 0; k < 10 && matches; ++k)
        matches = mPressHistory.getNewest(count - 1 - k) == DEBUG_ORDER[k];
    if (matches)
        send(MID_RequestBuildInfo, list({{"verbose", Torvane::Property(1)}}));
    mPressHistory.setCapacity(10);
}

// Sends five particles from a point a quarter of the title's height off its position, at 80, 83,
// 86, 89 and 92 degrees. The even ones get a step of 4 to 8, the odd ones 2 to 4, and the size is
// between a sixth and an eighth of the title's width. Texture 2 is the third entry _goEnter puts
// in mNoteTextures.
void Screen_MainMenu::_titleParticles()
{
    Torvane::Widget* title = mWidgetMgr->getWidget(W_TITLE);
    if (!title || !mNoteParticles)
        return;
    const Torvane::Vector2 p(title->getLocalPosition().x, title->getLocalPosition().y + 0.25f * mTitleSize.y);
    for (int k = 0; k < 5; ++k) {
        const float a = (80.0f + 3.0f * static_cast<float>(k)) * kPi / 180.0f;
        const float r = k % 2 == 0 ? 4.0f + 0.0004f * static_cast<float>(draw10001())
                                   : 2.0f + 0.0002f * static_cast<float>(draw10001());
        const float s = mTitleSize.x / (6.0f + 0.0002f * static_cast<float>(draw10001()));
        int index = -1;
        mNoteParticles->addParticle(1.0f, p, p - Torvane::Vector2(std::cos(a), std::sin(a)) * r, 0.0f,
                                    Torvane::Vector2(s, s), Torvane::Vector2(), Torvane::Vector2(), 0.7f, 0.0f, 2,
                                    index);
    }
}

void Screen_MainMenu::handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event)
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget);
    if (!button || button->mWidgetType != Torvane::WT_PUSH_BUTTON)
        return;
    const int id = button->getWidgetNameAsInt();
    // These widgets answer through handleEvent with notes or an animation, or stay silent, so they
    // get no click sound here.
    if (id == W_CHARACTER || id == W_DEBUG_TRIGGER ||
        (id >= W_FIRST_PACK_ICON && id < W_FIRST_PACK_ICON + mNumPackIcons))
        return;
    if (button->mReactOnDown || !button->mEnabled)
        return;
    int group;
    if (event == Torvane::FE_FINGER_DOWN)
        group = 140;
    else if (event == Torvane::FE_FINGER_LEFT || event == Torvane::FE_FINGER_UP)
        group = 141;
    else
        return;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

} // namespace Rururuvo
