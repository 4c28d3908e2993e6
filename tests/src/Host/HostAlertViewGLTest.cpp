#include "Host/HostAlertView.h"

#include "support/ScreenGLFixture.h"

#include <gtest/gtest.h>

namespace {

using Rururuvo::HostAlertRequest;
using Rururuvo::HostAlertView;

class HostAlertViewGLTest : public ShippedContent::ScreenGLTest {};

int brightness(const TestSupport::Pixel& p)
{
    return p.r + p.g + p.b;
}

TEST_F(HostAlertViewGLTest, DrawsOverTheFrameWithItsTextsAndButtons)
{
    HostAlertView view;
    HostAlertRequest request;
    request.title = "Download";
    request.message = "New content is ready. The download is about 1.0 MB.";
    request.buttons = {"Cancel", "Download"};
    request.digitField = true;
    view.showAlert(request);
    for (char c : std::string("42"))
        view.typeDigit(c);

    // A bright green frame stands for the game's last picture.
    glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(gl().savePNG("host_alert.png"));

    // The frame shows through, dimmed.
    const TestSupport::Pixel corner = gl().pixel(2, 2);
    EXPECT_GT(corner.g, 40);
    EXPECT_LT(corner.g, 160);
    EXPECT_LT(corner.r + corner.b, 20);

    const HostAlertView::Layout parts = view.layout();
    const auto inside = [this](const Torvane::Rect& r, float fx, float fy) {
        return gl().pixel(static_cast<int>(r.position.x + r.size.x * fx), static_cast<int>(r.position.y + r.size.y * fy));
    };
    // The panel's edge is light, the buttons are blue, the field white.
    const TestSupport::Pixel panel = inside(parts.panel, 0.02f, 0.5f);
    EXPECT_GT(brightness(panel), 600);
    const TestSupport::Pixel button = inside(parts.buttons[0], 0.05f, 0.1f);
    EXPECT_GT(button.b, button.r + 80);
    EXPECT_GT(brightness(inside(parts.digitField, 0.05f, 0.5f)), 700);

    // Texts: dark pixels in the title's band, light ones on each button.
    const auto countInBand = [this](int top, int bottom, int left, int right, auto&& test) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += test(gl().pixel(x, y)) ? 1 : 0;
        return count;
    };
    const int panelTop = static_cast<int>(parts.panel.position.y);
    const int panelLeft = static_cast<int>(parts.panel.position.x);
    const int panelRight = panelLeft + static_cast<int>(parts.panel.size.x);
    EXPECT_GT(countInBand(panelTop + 16, panelTop + 38, panelLeft, panelRight,
                          [](const TestSupport::Pixel& p) { return brightness(p) < 200; }),
              20);
    for (const Torvane::Rect& b : parts.buttons) {
        const int top = static_cast<int>(b.position.y);
        const int left = static_cast<int>(b.position.x);
        EXPECT_GT(countInBand(top + 8, top + 32, left, left + static_cast<int>(b.size.x),
                              [](const TestSupport::Pixel& p) { return brightness(p) > 600; }),
                  10);
    }
}

} // namespace
