#include "Screens/Screen_WaterTest.h"

#include "Fluids/Fluids.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "World/World.h"

namespace Rururuvo {

// A plain view of the level and its layout: the world under the camera, the
// heads-up widgets over it.
void Screen_WaterTest::draw(int layer)
{
    if (layer != 1)
        return;
    if (mWorld && mFinalStepDone) {
        Torvane::Vector2 position = mCamera->getPosition();
        Torvane::Vector2 size = mCamera->getSize();
        Torvane::SpriteBatch::setCameraProjectionMatrix(position, size);
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWorld->draw(&mSpriteBatch, position, size, 31);
        mSpriteBatch.flush();
    }
    setScreenProjection();
    drawWidgetLayers(*mWidgetMgr, mSpriteBatch);
}

} // namespace Rururuvo
