// What the help viewer shows, for tests that look at it.
#pragma once
#include "win/types.h"
#include <cstdint>
#include <string>

namespace kv::services {
HWND help_viewer_window();
std::string help_viewer_error();
std::uint32_t help_viewer_topic();
} // namespace kv::services
