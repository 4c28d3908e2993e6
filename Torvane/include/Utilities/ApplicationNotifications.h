#pragma once

namespace Torvane {

// The application's lifecycle as notices on the NotificationCenter: the host
// posts them, the service clients observe them.
constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

} // namespace Torvane
