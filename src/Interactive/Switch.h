#pragma once

#include "Interactive/InteractiveObject.h"

#include <set>
#include <vector>

namespace Rururuvo {

// A switch that fluid (or a floater) turns on. A flip switch stays on; a
// momentary one stays on while particles keep pressing its buttons. On and
// off drive the connected objects' motors.
class Switch : public InteractiveObject {
public:
    enum SwitchType : int {
        SWITCH_FLIP = 0,
        SWITCH_MOMENTARY = 1,
    };

    enum SwitchState : int {
        SWITCH_ON = 0,
        SWITCH_OFF = 1,
    };

    struct SwitchCallbackParameters {
        Switch* switchObject;
        int state;
    };

    static constexpr int PRESS_SOUND_GROUP = 100;
    static constexpr int RELEASE_SOUND_GROUP = 101;
    static constexpr float BUTTON_SPEED = 4.0f;

    Switch(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~Switch() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    void connectObject(InteractiveObject* object);
    // Setting the state the switch already has does nothing.
    void _setState(bool on);
    // A floater touched the switch at this world point.
    void triggerMomentary(const Torvane::Vector2& point);
    void _animationEvent(void* parameters);


    SwitchType mSwitchType;
    bool mSwitchOn;
    float mMomentaryTimer;
    float mMomentaryTimeout;
    std::set<InteractiveObject*> mConnectedObjects;
    std::vector<int> mButtons;
    std::vector<bool> mButtonPressed;
    float mButtonIn;
    float mButtonOut;
    // -1: every shape of the switch triggers it.
    int mSpoutCollisionIndex;
    Torvane::SharedPtr<Torvane::Callback> mStateCallback;

protected:
    void _initFinished() override;
    virtual void _playSound(int group);

private:
    void _triggerMomentary(const Torvane::Vector2& point);
    void _report(int state);
    void _playOnAll(const char* animation);
};

void registerSwitchKind();

} // namespace Rururuvo
