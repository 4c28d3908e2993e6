#pragma once

#include "Host/HostAlert.h"

#include <deque>

namespace HostTest {

// Keeps every alert asked for; a test answers the oldest one as a player would.
class RecordingAlertPresenter : public Rururuvo::HostAlertPresenter {
public:
    void showAlert(Rururuvo::HostAlertRequest request) override { shown.push_back(std::move(request)); }
    bool isAlertShowing() const override { return !shown.empty(); }
    void withdrawAlerts(const void* owner) override
    {
        for (auto it = shown.begin(); it != shown.end();)
            it = it->owner == owner ? shown.erase(it) : it + 1;
    }

    // Presses button `button` (or -1) on the oldest open alert with `digits` typed.
    void answer(int button, const std::string& digits = {})
    {
        if (shown.empty())
            return;
        Rururuvo::HostAlertRequest request = std::move(shown.front());
        shown.pop_front();
        if (request.onClose)
            request.onClose(button, digits);
    }

    std::deque<Rururuvo::HostAlertRequest> shown;
};

} // namespace HostTest
