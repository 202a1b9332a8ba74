// Factories of the back-ends, for display.cpp's choice.
#pragma once
#include "display/display.h"
#include <memory>

namespace kv::display {
class HeadlessBackend;
HeadlessBackend& headless_instance(); // creates it on first use
// nullptr when SDL cannot open the display.
std::unique_ptr<Backend> make_sdl_backend();
} // namespace kv::display
