#pragma once

#include <string>
#include <vector>

namespace Rururuvo {

class Notification;

// Builds the notification centre's presenters: each type with its layout,
// its label and its transitions. The main menu's boot registers all of them;
// the performance test re-registers the two a slow device keeps.
class NotificationPresenter {
public:
    NotificationPresenter() = delete;

    static const char* const STANDARD;
    static const char* const HD_ASSETS;
    static const char* const IAP_TOLVEK;
    static const char* const IAP_MYSTERY;

    // A new presenter of the type with its layout loaded and its
    // transitions set; null for a type that is not one of the four.
    static Notification* create(const std::string& type);
    // Creates and registers a presenter of each type; a type the centre
    // already holds keeps its presenter.
    static void registerPresenters(const std::vector<std::string>& types);
    // The four types, in the order the boot registers them.
    static std::vector<std::string> allTypes();
};

} // namespace Rururuvo
