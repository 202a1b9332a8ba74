// Picture buttons: what a program draws into one through GetDC stays inside its bevel.
#include "test_support.h"

using namespace kvtest;
namespace hl = kv::display::headless;

namespace {

void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

std::uint32_t pixel_of(HWND top, HWND child, int x, int y) {
    POINT p{x, y};
    MapWindowPoints(child, top, &p, 1);
    RECT wr, cr;
    GetWindowRect(top, &wr);
    POINT o{0, 0};
    ClientToScreen(top, &o);
    GetClientRect(top, &cr);
    char title[64];
    GetWindowText(top, title, sizeof title);
    kv::display::Surface s{};
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title) s = hl::window_pixels(id);
    }
    int sx = p.x + (o.x - wr.left), sy = p.y + (o.y - wr.top);
    return s.pixels[std::size_t(sy) * s.stride + sx];
}

TEST_F(UserTest, PictureDrawnIntoAPictureButtonKeepsItsBevel) {
    HWND top = CreateWindow("BorDlg", "Pictures", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 120, nullptr,
                            nullptr, test_instance(), nullptr);
    // 24 x 22 dialog units, as the status dialog's picture buttons: larger than the 32 x 32 picture.
    HWND button = CreateWindow("BorBtn", "", WS_CHILD | WS_VISIBLE | BBS_BITMAP, 10, 10, 42, 38, top,
                               reinterpret_cast<HMENU>(905), test_instance(), nullptr);
    UpdateWindow(top);
    pump();
    const std::uint32_t highlight = 0xFFFFFF, shadow = 0x808080, ink = 0xFF0000;
    ASSERT_EQ(pixel_of(top, button, 1, 1), highlight) << "the bevel is drawn";
    // The program draws a 32 x 32 picture at 0,0 of the button's DC.
    HDC dc = GetDC(button);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT pic{0, 0, 32, 32};
    FillRect(dc, &pic, red);
    ReleaseDC(button, dc);
    DeleteObject(red);
    EXPECT_EQ(pixel_of(top, button, 1, 1), highlight) << "top-left bevel kept";
    EXPECT_EQ(pixel_of(top, button, 2, 10), highlight) << "left bevel kept";
    EXPECT_EQ(pixel_of(top, button, 40, 36), shadow) << "bottom-right bevel kept";
    // Centred on the face: 36 x 32 inside the bevel, so two columns of face on either side.
    EXPECT_EQ(pixel_of(top, button, 5, 3), ink);
    EXPECT_EQ(pixel_of(top, button, 36, 34), ink);
    EXPECT_NE(pixel_of(top, button, 4, 3), ink);
    EXPECT_NE(pixel_of(top, button, 37, 3), ink);
    // Repainted, the button shows the picture again in the same place.
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    EXPECT_EQ(pixel_of(top, button, 5, 3), ink);
    EXPECT_EQ(pixel_of(top, button, 1, 1), highlight);
    DestroyWindow(top);
}

TEST_F(UserTest, StaticShowsItsNewTextWithoutWaitingForTheQueue) {
    HWND top = CreateWindow("BorDlg", "Statics", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 80, nullptr,
                            nullptr, test_instance(), nullptr);
    HWND label = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 16, top, nullptr,
                              test_instance(), nullptr);
    UpdateWindow(top);
    pump();
    auto ink = [&] {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 100; ++x)
                n += pixel_of(top, label, x, y) == 0x000000;
        return n;
    };
    ASSERT_EQ(ink(), 0);
    // A job sets its figures while it keeps the queue busy: no message is dispatched in between.
    SetWindowText(label, "100");
    int first = ink();
    EXPECT_GT(first, 10) << "drawn when set";
    SetWindowText(label, "96");
    EXPECT_GT(ink(), 0);
    EXPECT_NE(ink(), first) << "the new figure replaces the old one";
    DestroyWindow(top);
}

} // namespace
