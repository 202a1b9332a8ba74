// What the help viewer shows, for tests that look at it.
#pragma once
#include "win/types.h"
#include <cstdint>
#include <string>
#include <vector>

namespace kv::services {
HWND help_viewer_window();
std::string help_viewer_error();
std::uint32_t help_viewer_topic();

// Where the viewer's parts are, in its client coordinates: the page, its scroll bar (empty rectangles
// when the page fits), the jumps that can be seen, and the buttons.
struct HelpViewerView {
    RECT page{}, bar{}, up{}, down{}, thumb{};
    int scroll = 0, max_scroll = 0;
    struct Jump {
        RECT rc;
        std::uint32_t context;
    };
    std::vector<Jump> jumps;
    HWND contents = nullptr, index = nullptr, back = nullptr;
};
HelpViewerView help_viewer_view();
} // namespace kv::services
