#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Rururuvo {

// One modal alert the host draws over the game: a title, a message, up to two
// buttons and, for questions answered with a number, a digit field typed on
// the keyboard. While it shows the game gets no update and no input.
struct HostAlertRequest {
    std::string title;
    std::string message;
    // A line under the message fitted on its own, such as a folder path: a
    // long word there shrinks only itself, not the whole message.
    std::string detail;
    std::vector<std::string> buttons;  // at most two, left to right
    bool digitField = false;
    // Called once on the main thread when the alert closes: the index of the
    // pressed button (-1 when dismissed without one) and the digits typed.
    std::function<void(int button, const std::string& digits)> onClose;
    // Who asked, so that the asker can take its alert back (withdrawAlerts).
    const void* owner = nullptr;
};

// What the game's services need of the modal. The desktop host draws it;
// tests record the requests and answer them.
class HostAlertPresenter {
public:
    virtual ~HostAlertPresenter() = default;

    // A request while one shows waits until the one showing closes.
    virtual void showAlert(HostAlertRequest request) = 0;
    virtual bool isAlertShowing() const = 0;
    // Takes back every alert `owner` asked for, showing or waiting, without
    // calling their onClose: the asker closed the question itself.
    virtual void withdrawAlerts(const void* owner) = 0;
};

} // namespace Rururuvo
