/*
 * Asks a sum or a row of number words and reports through the delegate and the video ad whether
 * the answer was right. show makes the question and, for the default types, puts it in a host
 * alert whose closing leads to _alertClosed; for custom types the delegate gets the text and the
 * answer comes in through checkAnswer. Both routes compare with mSolution, so a question must be
 * made first. The gate type is process-wide and read from PlaceholderAdClient.
 */
#include "Host/Ads/QJParentalGate.h"

#include "Host/Ads/PlaceholderAdClient.h"
#include "Host/Ads/QJAdsFacade.h"
#include "Host/HostAlert.h"

#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <cctype>
#include <limits>
#include <vector>

namespace Rururuvo {

namespace {
const char* const kChannel = "QJParentalGate";
// The position of "Continue" in the button list built by showWithAlertController; the two must
// change together.
constexpr int kContinueButton = 1;
} // namespace

// Shared by all gates and not owned here. While it is null, a default-type question counts as
// failed.
HostAlertPresenter* QJParentalGate::sPresenter = nullptr;

QJParentalGate::QJParentalGate() = default;

QJParentalGate::QJParentalGate(std::string adUnitId) : mAdUnitId(std::move(adUnitId)) {}

QJParentalGate::~QJParentalGate()
{
    // A question nobody will hear the answer of must not keep the game frozen.
    _withdrawAlert();
}

// Both ends are included: newQuestion passes the pool's last valid position as the maximum.
int QJParentalGate::randomNumberBetween(int minNumber, int maxNumber)
{
    return minNumber + Torvane::Random::index(maxNumber - minNumber + 1);
}

// A sum uses two numbers from 2 to 9, so its solution lies between 4 and 18. A transcription draws
// four different digits and builds the solution as it goes: 4, 0, 7, 1 run through 40, 400, 4070
// to 4071.
void QJParentalGate::newQuestion()
{
    if (PlaceholderAdClient::getParentalGateType() < DEFAULT_TRANSCRIPTION) {
        mNumber1 = randomNumberBetween(2, 9);
        mNumber2 = randomNumberBetween(2, 9);
        mSolution = mNumber1 + mNumber2;
        return;
    }
    mNumberWords.clear();
    mSolution = 0;
    std::vector<int> pool = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int taken = 0; taken < 4; ++taken) {
        int position = randomNumberBetween(0, static_cast<int>(pool.size()) - 1);
        // Redraws while the first digit is 0, which keeps the solution at four digits.
        while (taken == 0 && pool[static_cast<size_t>(position)] == 0)
            position = randomNumberBetween(0, static_cast<int>(pool.size()) - 1);
        const int digit = pool[static_cast<size_t>(position)];
        pool.erase(pool.begin() + position);
        mSolution += digit;
        mNumberWords += QJAdsFacade::sharedInstance().getLocalizedNumberWord(digit);
        if (taken < 3) {
            mNumberWords += " ";
            mSolution *= 10;
        }
    }
}

void QJParentalGate::show()
{
    newQuestion();
    const int type = PlaceholderAdClient::getParentalGateType();
    std::string question;
    // Points at the local question or at mNumberWords, so the delegate must copy the text to keep
    // it beyond the call. It stays null for a type outside the four.
    const std::string* text = nullptr;
    if (type == DEFAULT_ADDITION || type == CUSTOM_ADDITION) {
        question = std::to_string(mNumber1) + "+" + std::to_string(mNumber2) + "=?";
        text = &question;
    } else if (type == DEFAULT_TRANSCRIPTION || type == CUSTOM_TRANSCRIPTION) {
        text = &mNumberWords;
    }
    if (type == DEFAULT_ADDITION || type == DEFAULT_TRANSCRIPTION)
        showWithAlertController();
    if (mDelegate)
        mDelegate->parentalGateShouldAppear(text);
    if (mVideoAd) {
        mVideoAd->pause();
        mVideoAd->trackEvent("pg_open");
    }
}

void QJParentalGate::showWithAlertController()
{
    HostAlertRequest request;
    request.title = "Parental Gate";
    if (PlaceholderAdClient::getParentalGateType() == DEFAULT_TRANSCRIPTION)
        request.message = "Enter the numbers below to visit this destination:\n" + mNumberWords;
    else
        request.message = "Please solve the following problem to continue:\n" + std::to_string(mNumber1) + " + " +
                          std::to_string(mNumber2) + " = ?";
    request.buttons = {"Cancel", "Continue"};
    request.digitField = true;
    if (!sPresenter) {
        // Nobody can answer, so nothing may be opened.
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "No alert to ask the parental gate's question; the gate stays shut\n");
        handlePGError();
        return;
    }
    // The token stands for the open alert. Replacing or resetting it expires the weak pointer in
    // the callback, so an alert that closes late does not reach a gate that has gone or moved on.
    // It does not keep the gate itself alive.
    mAlert = std::make_shared<QJParentalGate*>(this);
    std::weak_ptr<QJParentalGate*> alert = mAlert;
    request.owner = this;
    request.onClose = [alert](int button, const std::string& digits) {
        if (auto gate = alert.lock())
            (*gate)->_alertClosed(button, digits);
    };
    sPresenter->showAlert(std::move(request));
}

void QJParentalGate::_withdrawAlert()
{
    if (mAlert && sPresenter)
        sPresenter->withdrawAlerts(this);
    mAlert.reset();
}

void QJParentalGate::_alertClosed(int button, const std::string& digits)
{
    // The alert has closed already, so the token goes before the delegate is called; a close()
    // from there then has nothing to withdraw.
    mAlert.reset();
    if (button == kContinueButton) {
        if (answerValue(digits) == mSolution)
            handlePGSuccess();
        else
            handlePGError();
        return;
    }
    // Cancel, or the alert dismissed without a button.
    if (mDelegate)
        mDelegate->parentalGateWasCanceled();
    if (mVideoAd)
        mVideoAd->trackEvent("pg_close");
}

// Reads leading spaces, one sign and then digits up to the first other character: " 12abc" gives
// 12. Empty text, text without digits and a number too large all give 0, which no question from
// newQuestion has as its solution.
long long QJParentalGate::answerValue(const std::string& answer)
{
    size_t i = 0;
    while (i < answer.size() && std::isspace(static_cast<unsigned char>(answer[i])))
        ++i;
    bool negative = false;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-'))
        negative = answer[i++] == '-';
    long long value = 0;
    for (; i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i])); ++i) {
        // At this limit the next step gives at most 9223372036854775799, which still fits in a
        // long long.
        if (value > (std::numeric_limits<long long>::max() - 9) / 10)
            return 0;
        value = value * 10 + (answer[i] - '0');
    }
    return negative ? -value : value;
}

// A wrong answer leaves mSolution alone, so the same question can be answered again.
bool QJParentalGate::checkAnswer(const std::string& answer)
{
    if (answerValue(answer) == mSolution) {
        handlePGSuccess();
        return true;
    }
    handlePGError();
    return false;
}

// Custom types open no alert here, so there is none to withdraw. Withdrawing also drops the token,
// so the delegate hears no cancel.
void QJParentalGate::close()
{
    const int type = PlaceholderAdClient::getParentalGateType();
    if (type != CUSTOM_ADDITION && type != CUSTOM_TRANSCRIPTION)
        _withdrawAlert();
}

// The event is tracked before the delegate is told, the reverse of handlePGError.
void QJParentalGate::handlePGSuccess()
{
    if (mVideoAd)
        mVideoAd->trackEvent("pg_success");
    if (mDelegate)
        mDelegate->parentalGateWasSucceded();
}

void QJParentalGate::handlePGError()
{
    if (mDelegate)
        mDelegate->parentalGateWasFailed();
    if (mVideoAd)
        mVideoAd->trackEvent("pg_fail");
}

} // namespace Rururuvo
