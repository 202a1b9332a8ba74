// Choice of the back-end: SDL when a display is there (and KV_HEADLESS is not set), else headless.
#include "display/display.h"
#include "display/backends.h"
#include "display/headless/headless_backend.h"
#include <cstdlib>
#include <mutex>

namespace kv::display {
namespace {
Backend* g_backend = nullptr;
std::unique_ptr<Backend> g_sdl;

bool want_display() {
    const char* headless = std::getenv("KV_HEADLESS");
    if (headless && *headless && std::string(headless) != "0") return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
} // namespace

Backend& backend() {
    if (!g_backend) {
        if (want_display()) {
            g_sdl = make_sdl_backend();
            if (g_sdl) g_backend = g_sdl.get();
        }
        if (!g_backend) g_backend = &headless_instance();
    }
    return *g_backend;
}

void shut_down() {
    if (g_backend && g_backend == g_sdl.get()) g_backend = nullptr;
    g_sdl.reset();
}

void use_headless() {
    if (!g_backend) g_backend = &headless_instance();
}

} // namespace kv::display
