/*
 * Handles the like button and the publishing of results, both through messages to the host and its
 * answers. A press or a filled queue first asks for the network state, a connection leads to the
 * log-in, and the log-in leads to the like or to the first queued action. mLikePending and
 * mSocialActions tell the handlers what an answer is for, with a pending like going first. The
 * queue is then worked off one action at a time, each report of a published action sending the
 * next.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Screens/Base/HostMessage.h"
#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/TextFormatter.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Math/AABB.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>
#include <cstdio>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const int kLikeButton = 500;
const int kLikeLabel = 501;
const int kNetworkDownDialogue = 6;
const int kLoginFailedDialogue = 17;
const int kPublishPromptDialogue = 20;
const int kNetworkDownSoundGroup = 15;
const size_t kLikeTextLimit = 511;

// A missing key reads as 0, so an incomplete answer counts as not connected, not logged in or not
// successful.
int intOf(const Torvane::Message& message, const char* key)
{
    const Torvane::Property* value = message.mProperties.getValueForKey(key);
    return value ? value->asInt() : 0;
}

Torvane::PropertyList levelKeys()
{
    Torvane::PropertyList keys;
    keys.setValueForKey("LevelPackID", Torvane::Property(GameSettings::currentLevelPackFacebookName));
    keys.setValueForKey("LevelID", Torvane::Property(GameSettings::currentLevelIndex + 1));
    return keys;
}

// The caption carries a number: the collectible's or level's index plus one, or the row id of an
// achievement.
Torvane::PropertyList socialAction(const char* type, const char* object, const std::string& title,
                                   const std::string& album, int caption)
{
    Torvane::PropertyList action;
    action.setValueForKey("ActionType", Torvane::Property(type));
    action.setValueForKey("ObjectType", Torvane::Property(object));
    action.setValueForKey("ObjectTitle", Torvane::Property(title));
    action.setValueForKey("AlbumName", Torvane::Property(album));
    action.setValueForKey("PhotoCaption", Torvane::Property(caption));
    action.setValueForKey("Locale",
                          Torvane::Property(Torvane::TextManager::getISOLanguageCountryCodeForCurrentLanguage()));
    return action;
}

// The row id an achievement has in its table, 0 when it has none.
int achievementRowId(const std::string& id)
{
    Torvane::DatabaseIterator row("rowid", "Achievements", "ID = ?", "", Torvane::DatabaseValues{id});
    return row.next() ? row.getIntAtIndex(0) : 0;
}

} // namespace

// Shortens large counts to one decimal and drops a trailing ".0": 9999 stays "9999", 10000 becomes
// "10K", 12345 becomes "12.3K" and 1500000 becomes "1.5M".
std::string Screen_Popup::likeCountText(int count)
{
    float value = static_cast<float>(count);
    const char* suffix = "";
    if (count >= 1000000) {
        value = static_cast<float>(count) * 0.000001f;
        suffix = "M";
    } else if (count >= 10000) {
        value = static_cast<float>(count) * 0.001f;
        suffix = "K";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value));
    std::string number(text);
    if (number.size() >= 2 && number.compare(number.size() - 2, 2, ".0") == 0)
        number.resize(number.size() - 2);
    return number + suffix;
}

void Screen_Popup::_pressLike()
{
    // A press is ignored while the previous one still waits for its answer.
    if (mLikePending)
        return;
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("MiscEvent"));
    event.setValueForKey("LikeButton", Torvane::Property(1));
    event.setValueForKey("PackName", Torvane::Property(GameSettings::currentLevelPackName));
    event.setValueForKey("LevelName", Torvane::Property(GameSettings::currentLevelName));
    sendToHost(MID_LogAnalyticsEvent, event);
    // Must be set before the network check goes out, since _onNetworkStatus ignores an answer when
    // nothing is waiting for it.
    mLikePending = true;
    sendToHost(MID_CheckNetwork);
    // Taken as liked before the host confirms it; a later _onLevelLikes overwrites this with the
    // reported state.
    mUserLikes = true;
}

bool Screen_Popup::messageRx(const Torvane::Message& message)
{
    bool handled = false;
    switch (message.mID) {
    case MID_ChooseDialogueYes:
        // The ID separates the publish prompt from other dialogues, whose choices arrive under the
        // same message.
        if (intOf(message, "ID") != kPublishPromptDialogue)
            return false;
        // _onLikeResult stored the permission before it showed the prompt, so publishing no longer
        // stops at that check.
        _publishLevelResultsToFacebook();
        return true;
    case MID_ChooseDialogueNo:
        if (intOf(message, "ID") != kPublishPromptDialogue)
            return false;
        // The profile page holds the switch for posting results.
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_SettingsProfile);
        Torvane::ScreenManager::commitScreenChanges();
        return true;
    case MID_ReportNetworkStatus:
        _onNetworkStatus(message, handled);
        return handled;
    case MID_ReportFacebookLoginState:
        _onLoginState(message);
        return false;
    case MID_ReportLevelLikes:
        _onLevelLikes(message);
        return true;
    case MID_ReportLikeResult:
        _onLikeResult(message);
        return false;
    case MID_ReportFacebookActionPublished:
        _publishNextFacebookAction();
        return false;
    default:
        return false;
    }
}

void Screen_Popup::_onNetworkStatus(const Torvane::Message& message, bool& handled)
{
    // With neither a like nor a queued action waiting, the answer belongs to someone else.
    if (!mLikePending && mSocialActions.empty())
        return;
    // While mLikeCount is 0, the flag makes _onLikeResult ask for the count again instead of
    // working with the stored one.
    if (intOf(message, "IsConnected") != 0) {
        // Set before the log-in goes out: a host may answer inside the send.
        if (mLikeCount == 0)
            mRefreshLikesAfterLike = true;
        sendToHost(MID_LogInFacebook);
    } else if (mLikePending) {
        mLikePending = false;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kNetworkDownSoundGroup, 1.0f, 1.0f);
        _showDialogue(kNetworkDownDialogue, 0, "WHOOPS", "ERROR_NETWORK");
    } else {
        // Results are dropped without a dialogue when there is no connection, unlike a like, which
        // the player has just asked for. This is the one path that reports the network status as
        // handled.
        mSocialActions.clear();
        handled = true;
    }
}

void Screen_Popup::_onLoginState(const Torvane::Message& message)
{
    if (!mLikePending && mSocialActions.empty())
        return;
    if (intOf(message, "isLoggedIn") == 0) {
        // The pending like and the queue stay: this pop-up tries no more.
        _showDialogue(kLoginFailedDialogue, 0, "WHOOPS", "ERROR_OCCURED");
    } else if (mLikePending) {
        sendToHost(MID_LikeLevel, levelKeys());
    } else {
        // _publishNextFacebookAction advances the index before it reads, so -1 makes it begin with
        // the first entry.
        mSocialActionIndex = -1;
        _publishNextFacebookAction();
    }
}

void Screen_Popup::_onLevelLikes(const Torvane::Message& message)
{
    mUserLikes = intOf(message, "UserLikes") == 1;
    int count = intOf(message, "NumberLikes");
    // The player's own like is taken off: 5 likes including it are shown as 4. If the host reports
    // 0 likes together with the player's own, the result is -1 and the label is left as it is.
    if (mUserLikes)
        --count;
    const std::string format = Torvane::TextManager::getString(mUserLikes ? "FACEBOOK_POST_LIKE" : "FACEBOOK_PRE_LIKE");
    if (count >= 0) {
        mLikeCount = count;
        _updateFacebookLikeLabel(format);
        _wrapLikeText();
    }
    if (mUserLikes)
        _hideLikeAndEnlargenLikeLabel();
}

void Screen_Popup::_onLikeResult(const Torvane::Message& message)
{
    mLikePending = false;
    // After a refresh request the button is hidden by _onLevelLikes when the answer says the
    // player likes the level; otherwise it is done here with the stored count.
    if (mRefreshLikesAfterLike)
        sendToHost(MID_RequestLevelLikes, levelKeys());
    else
        _hideLikeAndEnlargenLikeLabel();
    mRefreshLikesAfterLike = false;
    if (intOf(message, "LikeSuccessful") != 1)
        return;
    mLikedThisLevel = true;
    // The prompt appears only while the setting is still -1. Storing 1 here keeps it from coming
    // up after the next like.
    if (GameSettings::getAllowFacebookPublishing() == -1) {
        GameSettings::setAllowFacebookPublishing(1);
        _showDialogue(kPublishPromptDialogue, 4, "FB_POST_PROMPT_TITLE", "FB_POST_PROMPT_BODY");
    }
}

// Header and body are keys for TextManager. The ID is what messageRx compares when the player's
// choice comes back.
void Screen_Popup::_showDialogue(int id, int type, const std::string& header, const std::string& body)
{
    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(type));
    dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString(header)));
    dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString(body)));
    dialogue.setValueForKey("ID", Torvane::Property(id));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    Torvane::ScreenManager::commitScreenChanges();
}

// Queues what is worth telling and starts the network check; nothing is published from here
// directly. Any setting other than 1, including the undecided -1, ends it early.
void Screen_Popup::_publishLevelResultsToFacebook()
{
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                            "Screen_Popup::_publishLevelResultsToFacebook()\n");
    if (GameSettings::getAllowFacebookPublishing() != 1) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG,
                                "Facebook publishing NOT allowed by the user\n");
        return;
    }
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Facebook publishing is allowed by the user\n");
    if (mCollectibleID != -1 && mIsNewCollectible) {
        mSocialActions.push_back(socialAction("find", "collectible", mCollectibleName,
                                              mTolvekCollectible ? "Tolvek's Food Groups" : "Collectibles",
                                              mCollectibleID + 1));
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "queued find: collectible %d\n",
                                mCollectibleID + 1);
    }
    // Needs at least one new star, so replaying a level that already had all three publishes
    // nothing.
    if (mStars == 3 && mNewStars >= 1) {
        mSocialActions.push_back(socialAction("triduck", "level",
                                              Torvane::TextManager::getString(GameSettings::currentLevelName),
                                              GameSettings::currentLevelPackFacebookName,
                                              GameSettings::currentLevelIndex + 1));
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "queued triduck: level %d\n",
                                GameSettings::currentLevelIndex + 1);
    }
    Torvane::AchievementManager* achievements = Torvane::AchievementManager::getInstancePtr();
    for (const Torvane::Achievement* achievement : achievements->mCompletedAchievementsToPublishToFacebook) {
        mSocialActions.push_back(socialAction("succeed_in", "achievement",
                                              Torvane::TextManager::getString(achievement->facebookDescription),
                                              "Achievements", achievementRowId(achievement->identifier)));
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "queued succeed_in: %s\n",
                                achievement->identifier.c_str());
    }
    // Cleared once all are queued, so the next results do not queue them again. It has to follow
    // the loop, which reads the list.
    achievements->clearCompletedAchievementsToPublishToFacebook();
    // Sent even with an empty queue; if no like is pending either, _onNetworkStatus ignores the
    // answer.
    sendToHost(MID_CheckNetwork);
}

void Screen_Popup::_publishNextFacebookAction()
{
    // With two queued actions, the first two calls send entries 0 and 1, and the third finds index
    // 2 out of range and empties the queue.
    ++mSocialActionIndex;
    if (mSocialActionIndex >= static_cast<int>(mSocialActions.size())) {
        mSocialActions.clear();
        return;
    }
    // A copy: the host may answer inside the send and change the queue.
    const Torvane::PropertyList action = mSocialActions[static_cast<size_t>(mSocialActionIndex)];
    sendToHost(MID_PublishFacebookAction, action);
}

void Screen_Popup::_updateFacebookLikeLabel(const std::string& format)
{
    Torvane::Widget_Label* label = _label(kLikeLabel);
    if (!label)
        return;
    std::string text = TextFormatter::format(format, {likeCountText(mLikeCount)});
    if (text.size() > kLikeTextLimit)
        text.resize(kLikeTextLimit);
    label->setText(text);
}

// Breaks and scales the label's text to fit its box. It works on the text the label holds, so
// _updateFacebookLikeLabel has to put in fresh text first, or line breaks from an earlier fit
// would remain.
void Screen_Popup::_wrapLikeText()
{
    Torvane::Widget_Label* label = _label(kLikeLabel);
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    // The line height is a divisor below, so a font that reports none ends the method here.
    if (!label || !font || font->getLineHeight() <= 0.0f)
        return;
    const Torvane::Vector2 scale = label->getWorldScale();
    const Torvane::Vector2 box(scale.x * label->mBaseSize.x, scale.y * label->mBaseSize.y);
    const float widthGrowth = (Torvane::ScreenCoord::sScreenSize.x - 320.0f) * 0.002232143f;
    // Text grows with the screen width: a factor of 1 up to 320, 1.5 at 544, and 2 from 768 on,
    // where the cap takes hold.
    const float k = widthGrowth > 0.0f ? 1.0f + std::min(widthGrowth, 1.0f) : 1.0f;
    const float start = 21.0f * 0.9f / font->getLineHeight() * k;
    float fitted = start;
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, label->mText, start, box);
    label->setText(wrapped);
    // The scale that came back from the fit becomes both base and current scale; _setTextTopLeft
    // follows because the text's extent has changed.
    label->mBaseTextScale = fitted;
    label->mTextScale = fitted;
    label->_setTextTopLeft();
}

// Hides the like button and can give its space to the label. Both boxes are measured first: a
// button from x = 10 to 50 and a label from 60 to 160 make one box from 10 to 160, with its centre
// at 85.
void Screen_Popup::_hideLikeAndEnlargenLikeLabel()
{
    Torvane::Widget* button = _widget(kLikeButton);
    Torvane::Widget* label = _widget(kLikeLabel);
    if (button && label) {
        Torvane::AABB box;
        for (Torvane::Widget* widget : {button, label}) {
            widget->_updateAABB();
            box.expandToInclude(widget->mAABB);
        }
        if (mEnlargeLikeLabel) {
            const Torvane::Vector2 centre = box.getCenter();
            label->setLocalPosition(centre);
            label->setBaseSize(box.Max - box.Min);
            // The entry and exit slides use this position, so the label would jump back to its old
            // place without the update.
            mLikePos[1] = centre;
        }
    }
    _hide(kLikeButton);
    // The text comes after the resizing, so that _wrapLikeText fits it to the enlarged box.
    _updateFacebookLikeLabel(Torvane::TextManager::getString("FACEBOOK_POST_LIKE"));
    _wrapLikeText();
}

} // namespace Rururuvo
