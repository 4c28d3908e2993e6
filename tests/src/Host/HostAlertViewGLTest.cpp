#include "Host/HostAlertView.h"

#include "support/ScreenGLFixture.h"

#include "Graphics/ScreenCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

// A title or a label longer than its place shrinks to fit: drawn with and
// without its texts, the alert differs only inside the panel's inner width
// and inside each button.
TEST_F(HostAlertViewGLTest, LongTitlesAndLabelsStayInsideTheirPlace)
{
    const auto drawn = [this](const std::string& title, const std::vector<std::string>& buttons) {
        HostAlertView view;
        HostAlertRequest request;
        request.title = title;
        request.buttons = buttons;
        view.showAlert(request);
        glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.draw();
        return std::make_pair(view.layout(), Torvane::ScreenCapture::readPixels(0, 0, gl().width(), gl().height()));
    };
    const std::string longTitle = "Download sharper pictures for every level of the game now?";
    const auto with = drawn(longTitle, {"Not now, maybe some other day", "Download everything"});
    const auto without = drawn(" ", {" ", " "});
    ASSERT_EQ(with.first.buttons.size(), 2u);
    const Torvane::Rect& panel = with.first.panel;
    const float inner = 16.0f;  // the panel's padding
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < gl().height(); ++y)
        for (int x = 0; x < gl().width(); ++x) {
            const size_t i = (static_cast<size_t>(y) * gl().width() + x) * 4;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(with.second[i + c]) - int(without.second[i + c])));
            if (difference < 8)
                continue;
            ++changed;
            bool placed = x >= panel.position.x + inner - 2 && x <= panel.position.x + panel.size.x - inner + 2 &&
                          y >= panel.position.y && y < panel.position.y + 16 + 22 + 4;
            for (const Torvane::Rect& b : with.first.buttons)
                placed = placed || (x >= b.position.x - 1 && x <= b.position.x + b.size.x + 1 && y >= b.position.y - 1 &&
                                    y <= b.position.y + b.size.y + 1);
            outside += placed ? 0 : 1;
        }
    EXPECT_GT(changed, 200) << "the texts were drawn";
    EXPECT_EQ(outside, 0);
}

} // namespace
