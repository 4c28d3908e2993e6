#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Utilities/MessageReceiver.h"

#include <deque>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace Rururuvo {

class Notification;

// The in-game notification centre: one process-wide queue of short notices,
// shown one at a time over every screen by the presenter registered for the
// notice's type, plus the busy indicator of content downloads and the
// play-streak check. The screen manager drives it through its post-update,
// post-draw and touch first-responder hooks.
class NotificationSingleton : public Torvane::WidgetManagerEventHandler, public Torvane::MessageReceiver {
public:
    struct NotificationData {
        std::string mText;
        // Negative: shown until dismissed.
        float mDuration;
        int mPriority;
        std::string mType;
        // Pixels; (0, 0) when the notice was not given a position.
        Torvane::Vector2 mPosition;

        // The largest priority leaves the queue first.
        struct NotificationCompare {
            bool operator()(const NotificationData& a, const NotificationData& b) const
            {
                return a.mPriority < b.mPriority;
            }
        };
    };

    static constexpr int NO_PRIORITY = 100000000;
    static constexpr int PRIORITY_ACHIEVEMENT = 0;
    static constexpr int PRIORITY_PROMOTION = 1;
    static constexpr int PRIORITY_HD_ASSETS = 2;

    static NotificationSingleton* getInstancePtr();
    // Back to a new centre: presenters deleted, queue, busy state and streak
    // day forgotten; for tests.
    static void reset();

    void setBusyTexture(const std::string& path);
    // Takes ownership; false (and the presenter stays the caller's) when the type is taken.
    bool addNotification(const std::string& type, Notification* presenter);
    void clearNotifications();

    void notify(const std::string& text, const std::string& type, float duration, int priority);
    // relPos is a fraction of the screen size.
    void notify(const std::string& text, const std::string& type, float duration, int priority,
                Torvane::Vector2 relPos);
    // The achievement manager's unlock callback.
    static void notifyAchievement(void* params);
    void notifyIAPAdNotification(std::string type, int, int);
    void hideIAPAdNotification();
    void reloadFont();
    // Nothing showing and nothing queued.
    bool isIdle() const;

    // Screen manager hooks.
    static void update(void* elapsed);
    static void draw(void*);
    static void touchFirstResponder(void* touch);

    bool messageRx(const Torvane::Message& message) override;

    void _update(float dt);
    void _draw();
    void _touch(void* touch);
    void _handle10DaysAchievement();

    std::priority_queue<NotificationData, std::deque<NotificationData>, NotificationData::NotificationCompare>
        mNotificationQueue;
    std::map<std::string, Notification*> mNotifications;
    Notification* mCurrentNotification;
    std::string mCurrentType;
    int mCurrentPriority;
    Torvane::Vector2 mCurrentPosition;
    bool mReloadAfterDownload;
    Torvane::SpriteBatch mSpriteBatch;
    Torvane::SharedPtr<Torvane::Texture> mBusyTexture;
    Torvane::Vector2 mBusyShownPos;
    Torvane::Vector2 mBusyHiddenPos;
    Torvane::Vector2 mBusyPos;
    Torvane::Vector2 mBusySize;
    float mBusyAngle;
    bool mBusy;
    float mBusyTime;
    bool mPositionedMode;
    int mBannerHeight;
    bool mBannerShown;

    // Start of the day last recorded by the streak check, local Unix seconds.
    static long sDateLastPlayed;

private:
    NotificationSingleton();
    ~NotificationSingleton() override;
    NotificationSingleton(const NotificationSingleton&) = delete;
    NotificationSingleton& operator=(const NotificationSingleton&) = delete;

    void _resetState();
    void _startNextNotice();
    void _reloadCharacters();

    static NotificationSingleton* sInstance;
};

} // namespace Rururuvo
