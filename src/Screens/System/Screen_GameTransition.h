#pragma once

#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

namespace Rururuvo {

// The hand-over screen before the downloaded demo content takes over: shown
// for two updates after the fade that brings it in, it then frees the game's
// large resources and announces that the game side is done.
class Screen_GameTransition : public VLScreen, public Torvane::MessageReceiver {
public:
    static constexpr int DONE_STATE = 3;

    Screen_GameTransition();

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void backKeyPressed() override {}
    bool messageRx(const Torvane::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* data);

    int mState;
    bool mUnloadCharacters;
};

} // namespace Rururuvo
