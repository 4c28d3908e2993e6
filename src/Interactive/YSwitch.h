#pragma once

#include "Interactive/Spout.h"

#include <string>

namespace Rururuvo {

// A two-way pipe junction the player flips with a touch: particles that
// enter pass on down the left or the right branch (and to the connections
// that are always served), or are refused, and then the plug shakes.
class YSwitch : public Spout {
public:
    enum YSwitchState : int { YSWITCH_PASSED = 0, YSWITCH_PUFF = 1, YSWITCH_SHAKE = 2 };

    struct YSwitchCallbackParameters {
        YSwitch* ySwitch;
        int state;
        Torvane::Vector2 position;
        float shake;
        FluidConverter* converter;
    };
    struct YSwitchSwitchedParameters {
        YSwitch* ySwitch;
    };

    static constexpr float kShakeTime = 0.175f;

    YSwitch(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~YSwitch() override;

    static YSwitchPort strToYSwitchPort(std::string text);
    static std::string ySwitchPortToStr(YSwitchPort port);

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void handleTouchDown(const Torvane::Vector2& pos) override;
    int addParticles(const ParticleDescription& particle, int count, YSwitchPort port, int fluidOverride,
                     float drynessOverride) override;
    void setYSwitchPosition(bool position);

    bool mYSwitchPosition;
    int mFirstLeftSpout;
    int mFirstRightSpout;
    int mToggleSwing;
    int mToggleSpriteIndex;
    int mWindowSpriteIndex;
    int mPlugSpriteIndex;
    Torvane::Vector2 mToggleRestPosition;
    float mToggleAngle;
    Torvane::Vector2 mPlugRestPosition;
    float mPlugRestAngle;
    float mPlugShakeTimer;
    float mPuffTimer;
    float mPassReportTimer;
    float mLightDirection;
    Torvane::SharedPtr<Torvane::Callback> mSwitchedCallback;

protected:
    void _initFinished() override;

private:
    Torvane::Sprite* _roleSprite(int& index, const char* role);
    void _placeToggle();
    void _reportState(int state, const Torvane::Vector2& position);
};

// Enters "yswitch" in the object kinds.
void registerYSwitchKind();

} // namespace Rururuvo
