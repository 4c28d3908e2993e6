#pragma once

#include <memory>
#include <string>

namespace Rururuvo {

class HostAlertPresenter;

// Told about a gate's question and its outcome; every operation is optional.
class QJParentalGateDelegate {
public:
    virtual ~QJParentalGateDelegate() = default;
    // Null for a gate type that gives no question text.
    virtual void parentalGateShouldAppear(const std::string* /*question*/) {}
    virtual void parentalGateWasCanceled() {}
    virtual void parentalGateWasSucceded() {}
    virtual void parentalGateWasFailed() {}
};

// A video ad of a video-ad network whose play the gate holds and whose event
// tracker hears "pg_open", "pg_close", "pg_success" and "pg_fail".
class QJParentalGateVideoAd {
public:
    virtual ~QJParentalGateVideoAd() = default;
    virtual void pause() = 0;
    virtual void trackEvent(const std::string& event) = 0;
};

// A question a young child is not expected to answer, asked before an
// advertisement may send the player out of the game. The built-in gate types
// ask through the host's modal alert; without one the gate fails closed.
class QJParentalGate {
public:
    enum Type { DEFAULT_ADDITION = 0, CUSTOM_ADDITION = 1, DEFAULT_TRANSCRIPTION = 2, CUSTOM_TRANSCRIPTION = 3 };

    QJParentalGate();
    explicit QJParentalGate(std::string adUnitId);
    ~QJParentalGate();
    QJParentalGate(const QJParentalGate&) = delete;
    QJParentalGate& operator=(const QJParentalGate&) = delete;

    // Not owned.
    static void setAlertPresenter(HostAlertPresenter* presenter) { sPresenter = presenter; }

    void setDelegate(QJParentalGateDelegate* delegate) { mDelegate = delegate; }
    void setVideoAd(QJParentalGateVideoAd* videoAd) { mVideoAd = videoAd; }

    void newQuestion();
    void show();
    void showWithAlertController();
    bool checkAnswer(const std::string& answer);
    // The built-in alert's answer no longer counts.
    void close();
    static int randomNumberBetween(int minNumber, int maxNumber);
    void handlePGSuccess();
    void handlePGError();

    const std::string& adUnitId() const { return mAdUnitId; }
    int number1() const { return mNumber1; }
    int number2() const { return mNumber2; }
    int solution() const { return mSolution; }
    const std::string& numberWords() const { return mNumberWords; }

    // Digits typed or pasted: leading blanks and a sign, then digits; what
    // cannot be read counts as 0.
    static long long answerValue(const std::string& answer);

private:
    void _alertClosed(int button, const std::string& digits);
    void _withdrawAlert();

    std::string mAdUnitId;
    int mNumber1 = 0;
    int mNumber2 = 0;
    int mSolution = 0;
    std::string mNumberWords;
    QJParentalGateDelegate* mDelegate = nullptr;
    QJParentalGateVideoAd* mVideoAd = nullptr;
    // Held while the built-in alert is up; the alert's answer is heard only
    // while this lives.
    std::shared_ptr<QJParentalGate*> mAlert;

    static HostAlertPresenter* sPresenter;
};

} // namespace Rururuvo
