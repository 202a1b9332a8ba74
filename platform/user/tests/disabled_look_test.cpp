// Only a control disabled itself looks disabled: a window behind a modal box (its owner disabled)
// keeps drawing its controls as they are.
#include "test_support.h"

using namespace kvtest;
namespace hl = kv::display::headless;

namespace {

void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// Black pixels of the control, as its top-level window's framebuffer shows them.
int ink_of(HWND top, HWND control) {
    RECT wr, cr;
    GetWindowRect(top, &wr);
    GetWindowRect(control, &cr);
    char title[64];
    GetWindowText(top, title, sizeof title);
    kv::display::Surface s{};
    for (auto id : hl::windows()) {
        hl::WindowInfo info;
        if (hl::window_info(id, info) && info.title == title) s = hl::window_pixels(id);
    }
    if (!s.pixels) return -1;
    int n = 0;
    for (int y = cr.top - wr.top + 2; y < cr.bottom - wr.top - 2; ++y)
        for (int x = cr.left - wr.left + 2; x < cr.right - wr.left - 2; ++x)
            n += (s.pixels[std::size_t(y) * s.stride + x] & 0xFFFFFF) == 0;
    return n;
}

TEST_F(UserTest, ControlsOfADisabledWindowLookAsTheyAre) {
    HWND top = CreateWindow("BorDlg", "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 360, 200, nullptr,
                            nullptr, test_instance(), nullptr);
    struct Case {
        const char* cls;
        DWORD style;
        int x, y, w, h;
    } cases[] = {
        {"STATIC", SS_LEFT, 10, 10, 150, 16},
        {"BUTTON", BS_PUSHBUTTON, 10, 40, 100, 26},
        {"BUTTON", BS_CHECKBOX, 10, 80, 140, 18},
        {"EDIT", WS_BORDER | ES_AUTOHSCROLL, 180, 10, 150, 22},
        {"LISTBOX", WS_BORDER, 180, 50, 150, 60},
        {"BorBtn", BS_PUSHBUTTON, 10, 120, 100, 26},
    };
    std::vector<HWND> controls;
    for (const Case& c : cases) {
        HWND h = CreateWindow(c.cls, "Within", WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.w, c.h, top, nullptr,
                              test_instance(), nullptr);
        ASSERT_NE(h, nullptr) << c.cls;
        if (std::string(c.cls) == "LISTBOX") SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Within"));
        controls.push_back(h);
    }
    UpdateWindow(top);
    pump();
    std::vector<int> before;
    for (HWND h : controls)
        before.push_back(ink_of(top, h));
    // A modal box disables its owner; the owner is repainted meanwhile (uncovered, say).
    EnableWindow(top, FALSE);
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    pump();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        ASSERT_GT(before[i], 0) << cases[i].cls << " draws black text";
        EXPECT_EQ(ink_of(top, controls[i]), before[i]) << cases[i].cls << " " << i << " is not greyed with its owner";
    }
    // A control disabled itself is greyed.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EnableWindow(controls[i], FALSE);
        UpdateWindow(top);
        pump();
        EXPECT_LT(ink_of(top, controls[i]), before[i]) << cases[i].cls << " " << i << " greyed when disabled itself";
    }
    DestroyWindow(top);
}

} // namespace
