// Choice of the back-end: SDL when a display is there (and KV_HEADLESS is not set), else headless.
#include "display/display.h"
#include "display/backends.h"
#include "display/headless/headless_backend.h"
#include <cstdlib>
#include <mutex>

namespace kv::display {
namespace {
Backend* g_backend = nullptr;
// Not torn down by the program's exit: when the display connection is lost, the X library ends the
// program from inside the call that found it, and taking SDL's windows down then would wait for the
// dead server for ever. The system closes the connection with the process; shut_down() is for tests.
Backend* g_sdl = nullptr;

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
            g_sdl = make_sdl_backend().release();
            if (g_sdl) g_backend = g_sdl;
        }
        if (!g_backend) g_backend = &headless_instance();
    }
    return *g_backend;
}

void shut_down() {
    if (g_backend && g_backend == g_sdl) g_backend = nullptr;
    delete g_sdl;
    g_sdl = nullptr;
}

void use_headless() {
    if (!g_backend) g_backend = &headless_instance();
}

} // namespace kv::display
