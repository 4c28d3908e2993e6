/*
 * Checks the queue, the answers, the touches and the digit entry of HostAlertView without drawing.
 * The fixture turns cover changes and answers into strings in one list, so comparing that list
 * shows both what happened and in which order. An answer carries the button's index, or -1 for a
 * dismissed alert, and the digits typed. Tests that touch a button first show the alert and then
 * aim with the rectangles from layout().
 */
#include "Host/HostAlertView.h"

#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::HostAlertRequest;
using Rururuvo::HostAlertView;
using Torvane::Vector2;

namespace {

class HostAlertViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen size is static, so the old value is kept for TearDown. At 320 by 480, the
        // touch at (160, 240) used below is the middle of the screen.
        mSavedScreenSize = Torvane::ScreenCoord::sScreenSize;
        Torvane::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        view.setCoverHandlers([this] { events.push_back("covered"); }, [this] { events.push_back("uncovered"); });
    }
    void TearDown() override { Torvane::ScreenCoord::sScreenSize = mSavedScreenSize; }

    HostAlertRequest request(const std::string& title, std::vector<std::string> buttons, bool digits = false)
    {
        HostAlertRequest r;
        r.title = title;
        r.message = "Message of " + title;
        r.buttons = std::move(buttons);
        r.digitField = digits;
        // The title is captured by value, because the answer comes after this function has
        // returned. Button 1 of alert "A" with nothing typed is recorded as "A:1:".
        r.onClose = [this, title](int button, const std::string& typed) {
            events.push_back(title + ":" + std::to_string(button) + ":" + typed);
        };
        return r;
    }

    static Vector2 centre(const Torvane::Rect& rect)
    {
        return Vector2(rect.position.x + rect.size.x / 2.0f, rect.position.y + rect.size.y / 2.0f);
    }

    HostAlertView view;
    std::vector<std::string> events;
    Vector2 mSavedScreenSize;
};

TEST_F(HostAlertViewTest, AlertsWaitTheirTurnUnderOneCover)
{
    view.showAlert(request("A", {"No", "Yes"}));
    view.showAlert(request("B", {"OK"}));
    // The second alert only joins the queue: it adds no second "covered".
    EXPECT_EQ(events, std::vector<std::string>{"covered"});
    ASSERT_TRUE(view.isAlertShowing());
    EXPECT_EQ(view.current()->title, "A");

    view.dismiss();
    EXPECT_EQ(view.current()->title, "B");
    view.confirm();
    EXPECT_FALSE(view.isAlertShowing());
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "A:-1:", "B:0:", "uncovered"}));

    // An answer that asks again keeps the view covered; input with nothing
    // open is not taken.
    events.clear();
    HostAlertRequest first = request("C", {"Go"});
    // The new alert is shown from inside the answer, when no other is waiting. The view may
    // uncover only after the handler has returned; otherwise "uncovered" and "covered" would
    // appear between C:0 and D:-1.
    first.onClose = [this](int button, const std::string&) {
        events.push_back("C:" + std::to_string(button));
        view.showAlert(request("D", {"OK"}));
    };
    view.showAlert(std::move(first));
    view.confirm();
    EXPECT_EQ(view.current()->title, "D");
    view.dismiss();
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "C:0", "D:-1:", "uncovered"}));
    EXPECT_FALSE(view.dismiss());
    EXPECT_FALSE(view.touchDown(Vector2(160.0f, 240.0f)));
    EXPECT_FALSE(view.typeDigit('1'));
}

TEST_F(HostAlertViewTest, AnAskerTakesItsAlertsBackUnanswered)
{
    // Only the addresses of these two count, as distinct owners; their values are not used.
    int asker = 0;
    int other = 0;
    HostAlertRequest a = request("A", {"OK"});
    a.owner = &asker;
    HostAlertRequest b = request("B", {"OK"});
    b.owner = &other;
    HostAlertRequest c = request("C", {"OK"});
    c.owner = &asker;
    view.showAlert(std::move(a));
    view.showAlert(std::move(b));
    view.showAlert(std::move(c));

    // The showing one and the waiting one go, neither answered; the other
    // asker's alert opens under the same cover.
    view.withdrawAlerts(&asker);
    ASSERT_TRUE(view.isAlertShowing());
    EXPECT_EQ(view.current()->title, "B");
    view.confirm();
    EXPECT_FALSE(view.isAlertShowing());
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "B:0:", "uncovered"}));

    // Withdrawing the only alert uncovers the view; nothing of nobody's.
    events.clear();
    HostAlertRequest d = request("D", {"OK"});
    d.owner = &asker;
    view.showAlert(std::move(d));
    // D has an owner, so a null owner does not match it, and the other asker has nothing left to
    // withdraw. Both calls must leave D showing.
    view.withdrawAlerts(nullptr);
    view.withdrawAlerts(&other);
    EXPECT_TRUE(view.isAlertShowing());
    view.withdrawAlerts(&asker);
    EXPECT_FALSE(view.isAlertShowing());
    // No entry for D stands between the two: a withdrawn alert closes without calling its handler.
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "uncovered"}));
}

TEST_F(HostAlertViewTest, AButtonFiresWhenATouchBeganAndEndedOnIt)
{
    view.showAlert(request("A", {"Left", "Right", "Dropped"}));
    const HostAlertView::Layout parts = view.layout();
    // Three labels were given but two buttons are laid out; the third is left out.
    ASSERT_EQ(parts.buttons.size(), 2u);
    EXPECT_LT(parts.buttons[0].position.x + parts.buttons[0].size.x, parts.buttons[1].position.x);
    for (const Torvane::Rect& button : parts.buttons) {
        EXPECT_GE(button.position.y, parts.panel.position.y);
        EXPECT_LE(button.position.y + button.size.y, parts.panel.position.y + parts.panel.size.y);
    }

    // Began on a button, ended on the other; began outside, ended on one.
    view.touchDown(centre(parts.buttons[0]));
    view.touchUp(centre(parts.buttons[1]));
    view.touchDown(Vector2(5.0f, 5.0f));
    view.touchUp(centre(parts.buttons[0]));
    EXPECT_TRUE(view.isAlertShowing());

    view.touchDown(centre(parts.buttons[1]));
    view.touchUp(centre(parts.buttons[1]));
    EXPECT_EQ(events, (std::vector<std::string>{"covered", "A:1:", "uncovered"}));
}

TEST_F(HostAlertViewTest, TheDigitFieldTakesDigitsOnly)
{
    view.showAlert(request("Gate", {"Cancel", "OK"}, true));
    const HostAlertView::Layout parts = view.layout();
    EXPECT_GT(parts.digitField.size.y, 0.0f);
    EXPECT_LT(parts.digitField.position.y + parts.digitField.size.y, parts.buttons[0].position.y);

    // The letter and the space are refused, which leaves 427; erasing drops the 7 and the 9 makes
    // it 429.
    for (const char c : std::string("4a2 7"))
        view.typeDigit(c);
    view.eraseDigit();
    view.typeDigit('9');
    EXPECT_EQ(view.digits(), "429");
    for (int i = 0; i < 20; ++i)
        view.typeDigit('1');
    // Digits past the limit are ignored and do not push out earlier ones: 429 takes six more ones,
    // nine digits in all.
    EXPECT_EQ(view.digits().size(), HostAlertView::kMaxDigits);
    view.touchDown(centre(parts.buttons[1]));
    view.touchUp(centre(parts.buttons[1]));
    // Index 0 holds "covered", so the answer is at 1.
    EXPECT_EQ(events.at(1), "Gate:1:429111111");

    // A new alert starts empty; without a field nothing typed reaches the answer.
    view.showAlert(request("Plain", {"OK"}));
    view.typeDigit('5');
    EXPECT_EQ(view.digits(), "");
    // A height of zero is how the layout says that there is no digit field.
    EXPECT_EQ(view.layout().digitField.size.y, 0.0f);
    view.confirm();
    EXPECT_EQ(events.back(), "uncovered");
    // The answer comes just before the closing "uncovered", and its part after the last colon is
    // empty although a 5 was typed.
    EXPECT_EQ(events.at(events.size() - 2), "Plain:0:");
}

} // namespace
