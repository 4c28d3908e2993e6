/*
 * Fills the results popup once its widget layout has loaded. _finishedLoadingWidgets makes one
 * pass that writes texts, moves widgets and remembers positions, colours and scales for later use.
 * Its helpers share the widgets, found by numeric id, and the queue mResultMessages, which takes
 * the time, high score, collectible and pack unlock lines in that order. The order of the helpers
 * matters, because later steps read what earlier ones changed. Near its end the pass requests
 * three curves, whose shared callback moves mState to 1.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/TextFormatter.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "Interactive/Collectible.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const char* const kEaseInOutPath = "/Curves/ease_in_out.xml";
const char* const kEaseOutPath = "/Curves/ease_out.xml";
const char* const kBounceFadePath = "/Curves/one_to_one_bounce_fade.xml";
const size_t kMessageLimit = 127;

Torvane::Vector2 timesEach(const Torvane::Vector2& a, const Torvane::Vector2& b)
{
    return Torvane::Vector2(a.x * b.x, a.y * b.y);
}

} // namespace

// Picks the text key for the next button. An ordinary level without a challenge gives an empty
// key, on which _fillNextButton keeps the laid-out text. Bonus and secret levels go through the
// tests in order, with LEVELS for whatever matches none of them.
std::string Screen_Popup::nextButtonKey(int challengeId)
{
    if (!GameSettings::currentLevelIsBonus && !GameSettings::currentLevelIsSecret)
        return challengeId >= 0 ? "CHALLENGES" : "";
    const std::string& pack = GameSettings::currentLevelPackName;
    // Tested before the secret flag, so this level leads to the credits even when secret.
    if (GameSettings::currentLevelName == "LN_VNT3")
        return "CREDITS";
    if (GameSettings::currentLevelIsSecret)
        return "MAIN_MENU";
    if (pack == "LP_BONUS_TOLVEK")
        return "CHALLENGES";
    if (pack == "LP_BONUS" || pack == "LP_BONUS_DRASKEL")
        return "COLLECTION";
    return "LEVELS";
}

// Splits seconds into minutes and a two-digit rest: 65 gives 1 and 5, and the 5 gets a leading
// zero, so the text is 1:05.
std::string Screen_Popup::bonusTimeText(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    const std::string secondsText = std::to_string(std::abs(rest));
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + secondsText;
}

// A null or failed load result is logged and ends the pass before the curves are requested, so
// mState does not advance from here.
void Screen_Popup::_finishedLoadingWidgets(void* params)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(params);
    if (!result || !result->ok) {
        Torvane::Logger::printf("Screen_Popup", Torvane::Logger::SEVERITY_ERROR, "%s did not load\n",
                                layoutFile(mLayout, mChallengeID).c_str());
        return;
    }
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    _fillNextButton();
    if (mLayout == LAYOUT_MYSTERY)
        _fillMysteryStars();
    _setText(7, "Stars: " + std::to_string(mStars));

    // Read after _fillMysteryStars, which may have given slot 17 another base size.
    if (Torvane::Widget* slot = _widget(17))
        mStarScale = timesEach(slot->getWorldScale(), slot->mBaseSize);
    mPanelPos = _localPosition(24);
    if (_widget(200))
        mMysteryPanelPos = _localPosition(200);

    // Both calls move widgets, so they must come before the button and like positions are saved;
    // otherwise those would hold the places from before the move.
    _layOutButtonsAndLines();
    _adjustForLanguage();
    for (int i = 0; i < 4; ++i)
        mButtonPos[i] = _localPosition(i);
    if (mChallengeID >= 0)
        mChallengeLevelsPos = _localPosition(291);
    mLikePos[0] = _localPosition(500);
    mLikePos[1] = _localPosition(501);
    mButton2ExitPos = Torvane::Vector2(mButtonPos[2].x, 1.5f * screen.y);

    std::string title = mStars == 3 ? "THREE_STAR_WIN"
                        : mStars == 2 ? "TWO_STAR_WIN"
                        : mStars == 1 ? "ONE_STAR_WIN"
                                      : "ZERO_STAR_WIN";
    // A mystery level replaces the star-count title. Star type 2 needs exactly 10 mystery stars
    // for the win title, the others exactly one star.
    if (mLayout == LAYOUT_MYSTERY) {
        if (mStarType == 2)
            title = mMysteryStars == 10 ? "THREE_STAR_WIN" : "TRY_AGAIN";
        else
            title = mStars == 1 ? "THREE_STAR_WIN" : "TRY_AGAIN";
    }
    _setText(5, Torvane::TextManager::getString(title));

    _fillScores();
    // Must follow _fillScores: it adds a second to mParTime, and the scores are worked out from
    // the value before that.
    _addTimeAndScoreMessages();
    if (mCollectibleID != -1)
        _fillCollectible();
    _fillChallengeResult();
    if (Torvane::Widget_Label* message = _label(26))
        mMessageColor = message->mTextColor;
    _announcePackUnlock();
    // The tile is known once the pack row has been read on entry, which
    // places it there.
    if (!mPackTileTexture.empty())
        if (Torvane::Widget_Label* tile = _label(23))
            tile->setBGTexture(_texture("/Textures/" + mPackTileTexture + ".jpg"));
    if (!GameSettings::themeSuffix.empty() && mLayout == LAYOUT_STANDARD) {
        Torvane::SharedPtr<Torvane::Texture> icon =
            _texture(GameSettings::appendDuckSuffix("/Textures/LRS_DUCK_SUCCESS") + ".png");
        for (int id : {20, 21, 22})
            if (Torvane::Widget_Label* star = _label(id))
                star->setBGTexture(icon);
    }
    if (mLayout == LAYOUT_TOLVEK) {
        if (Torvane::Widget* top = _widget(51)) {
            // The drawn height of widget 51, scale included. Widget 55 takes it as base height and
            // 56 takes it negated; their widths stay.
            const float h = top->getWorldScale().y * top->mBaseSize.y;
            if (Torvane::Widget* upper = _widget(55))
                upper->setBaseSize(Torvane::Vector2(upper->mBaseSize.x, h));
            if (Torvane::Widget* lower = _widget(56))
                lower->setBaseSize(Torvane::Vector2(lower->mBaseSize.x, -h));
        }
    }
    mShowLikeWidgets = false;
    // Requested after the positions, scores and messages are set, since the third curve to arrive
    // moves mState to 1.
    _requestCurves();

    Torvane::Message likes(Torvane::MC_APPLICATION, MID_RequestLevelLikes);
    likes.mProperties.setValueForKey("LevelPackID", Torvane::Property(GameSettings::currentLevelPackFacebookName));
    likes.mProperties.setValueForKey("LevelID", Torvane::Property(GameSettings::currentLevelIndex + 1));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(likes);

    GameSettings::showIAPADAndUpdateServer(ST_Popup);
}

void Screen_Popup::_fillNextButton()
{
    auto* next = dynamic_cast<Torvane::Widget_PushButton*>(_widget(1));
    if (!next)
        return;
    if (GameSettings::currentLevelPackName.empty())
        next->setEnabled(false);
    const std::string key = nextButtonKey(mChallengeID);
    if (key.empty())
        return;
    next->mText = Torvane::TextManager::getString(key);
    next->_resizeFont();
}

// Gives slot 17 and mark 20 the look of the template pair for star type 1 or 2. For type 2 they
// then serve as patterns for ten places and stars.
void Screen_Popup::_fillMysteryStars()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mMysteryCounterPos = _localPosition(272);
    if (Torvane::Widget_Label* total = _label(271)) {
        mMysteryCounterColor = total->mTextColor;
        mMysteryCounterScale = total->mTextScale;
        total->setText(std::to_string(mTotalMysteryStars));
    }
    Torvane::Widget_Label* slot = _label(17);
    Torvane::Widget_Label* mark = _label(20);
    if ((mStarType == 1 || mStarType == 2) && slot && mark) {
        Torvane::Widget_Label* slotTemplate = _label(mStarType == 1 ? 210 : 220);
        Torvane::Widget_Label* markTemplate = _label(mStarType == 1 ? 211 : 221);
        if (slotTemplate) {
            slot->setBaseSize(slotTemplate->mBaseSize);
            slot->setBGTexture(slotTemplate->mBGTexture);
        }
        if (markTemplate)
            mark->setBGTexture(markTemplate->mBGTexture);
    }
    if (mStarType == 2 && slot && mark) {
        for (int i = 0; i < 10; ++i) {
            Torvane::Widget_Label* place = _label(230 + i);
            if (!place)
                continue;
            place->setBaseSize(slot->mBaseSize);
            place->setLayer(slot->getLayer());
            place->setBGTexture(slot->mBGTexture);
            // Copies the mark after it has taken the template's picture. The copies are named 250
            // to 259 for places 230 to 239, so a star's id is its place's plus 20.
            auto* star = new Torvane::Widget_Label(*mark);
            star->setLocalPosition(place->getLocalPosition());
            star->_setTextTopLeft();
            star->setLayer(mark->getLayer());
            star->setName(std::to_string(250 + i));
            mWidgetMgr->addWidget(star, 1);
        }
        // The patterns are parked outside the screen only after the copies have been made from
        // them.
        slot->setLocalPosition(Torvane::Vector2(-screen.x, -screen.y));
        mark->setLocalPosition(Torvane::Vector2(-screen.x, -screen.y));
    }
    if (mStars == 0)
        if (Torvane::Widget* next = _widget(1))
            next->setEnabled(false);
}

// Rearranges results that show two score lines: bonus levels that are not mystery levels, and the
// Tolvek layout. Only the bonus case also moves buttons 0 and 1, keeping their x.
void Screen_Popup::_layOutButtonsAndLines()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const bool bonusLines = mIsBonusLevel && !mIsMysteryLevel;
    if (bonusLines)
        for (int id : {0, 1})
            if (Torvane::Widget* button = _widget(id))
                button->setLocalPosition(Torvane::Vector2(button->getLocalPosition().x, 0.65f * screen.y));
    if (!bonusLines && mLayout != LAYOUT_TOLVEK)
        return;
    // Two score lines fill the space of three.
    const Torvane::Vector2 line8 = _localPosition(8);
    const Torvane::Vector2 line9 = _localPosition(9);
    const Torvane::Vector2 line10 = _localPosition(10);
    const Torvane::Vector2 first = (line8 + line9) * 0.5f;
    const Torvane::Vector2 second = (line9 + line10) * 0.5f;
    if (Torvane::Widget* caption = _widget(8))
        caption->setLocalPosition(first);
    if (Torvane::Widget* value = _widget(12))
        value->setLocalPosition(Torvane::Vector2(value->getLocalPosition().x, first.y));
    if (Torvane::Widget* caption = _widget(9))
        caption->setLocalPosition(second);
    if (Torvane::Widget* value = _widget(13))
        value->setLocalPosition(Torvane::Vector2(value->getLocalPosition().x, second.y));
}

void Screen_Popup::_adjustForLanguage()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    // The total row keeps its laid-out size in every language: its labels
    // already fit their words to their boxes, and a language's shrink on top
    // of that drew the total below the score lines it sums.
    if (language == Torvane::LANGUAGE_JAPANESE)
        if (Torvane::Widget* label = _widget(16))
            label->setLocalPosition(label->getLocalPosition() - Torvane::Vector2(0.0f, 0.015f * screen.y));
    // In these languages the like button and its label take the x of widgets 5 and 16, share the
    // label's y and are stretched in width alone.
    if (language == Torvane::LANGUAGE_GERMAN || language == Torvane::LANGUAGE_JAPANESE ||
        language == Torvane::LANGUAGE_RUSSIAN || language == Torvane::LANGUAGE_DUTCH) {
        mEnlargeLikeLabel = false;
        Torvane::Widget* like = _widget(500);
        Torvane::Widget* likeLabel = _widget(501);
        if (like && likeLabel) {
            like->setLocalPosition(Torvane::Vector2(_localPosition(5).x, likeLabel->getLocalPosition().y));
            like->setLocalScale(Torvane::Vector2(1.6f, 1.0f));
        }
        if (likeLabel) {
            likeLabel->setLocalPosition(Torvane::Vector2(_localPosition(16).x, likeLabel->getLocalPosition().y));
            likeLabel->setLocalScale(Torvane::Vector2(2.0f, 1.0f));
        }
    }
}

void Screen_Popup::_fillScores()
{
    // Results without a value (a challenge's) score nothing for it.
    const int play = mHasPlayTime ? static_cast<int>(mPlayTime) : 0;
    const int par = mHasParTime ? static_cast<int>(mParTime) : 0;
    const std::vector<int> scores =
        GameSettings::calculateScores(play, par, std::max(mStars, 0), std::max(mDrops, 0));
    for (int i = 0; i < 3; ++i)
        _setText(12 + i, std::to_string(scores[static_cast<size_t>(i)]));
    if (Torvane::Widget_Label* total = _label(15)) {
        total->setText("");
        total->mTextScale = 1.0f;
    }
    mScoreTarget = scores[3];
}

// Queues the bonus time and high score lines. mFadeLastMessage describes the line queued last, so
// a high score after a bonus time clears it.
void Screen_Popup::_addTimeAndScoreMessages()
{
    // With the added second, a par of 30 and a play time of 25.4 leave 5.6, cut to 5 and shown as
    // 0:05. A play time of 30.5 leaves 0.5, cut to 0, and queues no line.
    mParTime += 1.0f;
    if (GameSettings::currentStoryline == 3)
        return;
    const int d = static_cast<int>(mParTime - mPlayTime);
    if (mHasPlayTime && mHasParTime && d >= 1) {
        mResultMessages.push_back(Torvane::TextManager::getString("BONUS_TIME") + ": " + bonusTimeText(d));
        mFadeLastMessage = true;
    }
    if (mIsHiScore) {
        mResultMessages.push_back(Torvane::TextManager::getString("HI_SCORE"));
        mFadeLastMessage = false;
    }
}

// Looks up the picture by id in one of two tables; without a row the laid-out picture stays. A new
// collectible queues a message, while one that is not new is tinted instead.
void Screen_Popup::_fillCollectible()
{
    const char* table = mTolvekCollectible ? "FoodInfo" : "CollectibleInfo";
    Torvane::DatabaseIterator row("Basename", table, "ID = ?", "", Torvane::DatabaseValues{mCollectibleID});
    Torvane::Widget_Label* picture = _label(27);
    if (row.next() && picture)
        picture->setBGTexture(_texture("/Textures/" + row.getStringAtIndex(0) + ".png"));
    if (mIsNewCollectible) {
        std::string found = TextFormatter::format(Torvane::TextManager::getString("FOUND"), {mCollectibleName});
        if (found.size() > kMessageLimit)
            found.resize(kMessageLimit);
        mResultMessages.push_back(found);
        mFadeLastMessage = false;
    } else if (picture) {
        picture->mBGColor = Collectible::GHOST_COLOR;
    }
    if (Torvane::Widget_Label* text = _label(28))
        mCollectibleTextColor = text->mTextColor;
}

void Screen_Popup::_fillChallengeResult()
{
    if (mChallengeID < 0 || GameSettings::currentLevelIsMyst)
        return;
    Torvane::Widget_Label* header = _label(40);
    Torvane::Widget_Label* body = _label(41);
    for (Torvane::Widget_Label* label : {header, body})
        if (label) {
            // Visible but with zero alpha, so the labels show nothing until their colour is
            // raised.
            label->mTextColor = Torvane::Color(0, 0, 0, 0);
            label->mVisible = true;
        }
    bool available = false;
    Torvane::PropertyList values;
    const std::string text = GameSettings::getChallengeResultsDescription(mChallengeID, available, values);
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    if (!body || !font || font->getLineHeight() <= 0.0f)
        return;
    // The factor k grows from 1 at a width of 320 to 2 at 768 and stays there. At 544 the growth
    // is 224 * 0.002232143 = 0.5, so k is 1.5; a line height of 42 then gives a scale of 0.675.
    const float widthGrowth = (Torvane::ScreenCoord::sScreenSize.x - 320.0f) * 0.002232143f;
    const float k = widthGrowth > 0.0f ? 1.0f + std::min(widthGrowth, 1.0f) : 1.0f;
    const float scale = 21.0f / font->getLineHeight() * 0.9f * k;
    // Wrapped at the scale the label gets below and to its drawn width; another scale would put
    // the line breaks in the wrong places.
    body->setText(Torvane::LabelFit::wrap(*font, text, scale, body->getWorldScale().x * body->mBaseSize.x));
    body->mBaseTextScale = scale;
    body->mTextScale = scale;
    body->_setTextTopLeft();
}

// Queues the unlock line only while the pack's row has HasAlerted at 0, then stores that the pack
// was announced so that later results do not repeat it.
void Screen_Popup::_announcePackUnlock()
{
    if (mStars < 1 || !mAttemptPackUnlock)
        return;
    int pack = -1;
    if (!GameSettings::canUnlockNextLevelPack(pack, mNewStars))
        return;
    Torvane::DatabaseIterator row("HasAlerted", "LevelPackInfo", "PackType = 0 AND ID = ? AND HasAlerted = 0", "",
                                  Torvane::DatabaseValues{pack});
    if (!row.next())
        return;
    mResultMessages.push_back(Torvane::TextManager::getString("UNLOCKED"));
    mFadeLastMessage = false;
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_PACK_ALERTED, Torvane::DatabaseValues{pack});
}

// One callback serves the three curves, so _curveLoadCallback tells them by path and counts
// arrivals; the screen waits until the count reaches 3.
void Screen_Popup::_requestCurves()
{
    Torvane::SharedPtr<Torvane::Callback> loaded(
        new Torvane::MemberCallback<Screen_Popup>(this, &Screen_Popup::_curveLoadCallback));
    Torvane::CurveManager* curves = Torvane::CurveManager::getManager();
    curves->getCurve(&mEaseInOutCurve, kEaseInOutPath, loaded);
    curves->getCurve(&mEaseOutCurve, kEaseOutPath, loaded);
    curves->getCurve(&mBounceFadeCurve, kBounceFadePath, loaded);
}

void Screen_Popup::_curveLoadCallback(void* params)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(params);
    if (loaded && (loaded->path == kEaseInOutPath || loaded->path == kEaseOutPath || loaded->path == kBounceFadePath))
        ++mCurvesLoaded;
    if (mCurvesLoaded >= 3) {
        mState = 1;
        mStateTimer = 0.0f;
    }
}

} // namespace Rururuvo
