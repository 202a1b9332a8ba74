// The SDL back-end on a real (virtual) X display: a window appears where it was put, shows its
// framebuffer, and keys and clicks sent by xdotool come back as events.
#include "display/backends.h"
#include "display/headless/headless.h"
#include "win/keys.h"
#include "xvfb.h"
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using kv::display::Event;
using kv::display::EventType;

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Pumps the back-end until pred(event) or the time runs out.
// Waits end as soon as the event comes; the limit only matters on a badly loaded machine.
template <class Pred> bool wait_for(kv::display::Backend& be, Pred pred, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        Event e;
        if (be.wait_event(e, 50) && pred(e)) return true;
    }
    return false;
}

TEST(SdlSmoke, WindowShowsFramebufferAndTakesKeysAndClicks) {
    if (!have("Xvfb") || !have("xdotool") || !have("import"))
        GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    PrivateXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto be = kv::display::make_sdl_backend();
    ASSERT_TRUE(be) << "SDL could not open " << x.display;
    EXPECT_FALSE(be->is_headless());
    EXPECT_EQ(be->screen_width(), 1024);

    auto id = be->create_window("KvSmoke", 100, 80, 200, 120);
    ASSERT_NE(id, 0u);
    auto s = be->surface(id);
    for (int y = 0; y < s.height; ++y)
        for (int xx = 0; xx < s.width; ++xx)
            s.pixels[y * s.stride + xx] = (xx >= 50 && xx < 90 && y >= 30 && y < 70) ? 0x0000FF : 0xFF0000;
    be->show_window(id, true);
    be->invalidate(id);
    // Let the server map the window, then present; on a loaded machine that can take a while, so
    // look again until the window shows or ten seconds have passed.
    char tmpl[] = "/tmp/kv_smoke_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string shot = std::string(tmpl) + "/screen.png";
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    for (int attempt = 0; attempt < 50; ++attempt) {
        wait_for(
            *be, [](const Event&) { return false; }, 200);
        be->flush_now();
        ASSERT_EQ(x.run("import -window root " + shot), 0);
        ASSERT_TRUE(kv::display::headless::read_png(shot, w, h, px));
        ASSERT_EQ(w, 1024);
        if (px[std::size_t(80 + 5) * w + 100 + 5] == 0xFF0000u) break;
    }
    EXPECT_EQ(px[std::size_t(80 + 5) * w + 100 + 5], 0xFF0000u) << "the window sits where it was put";
    EXPECT_EQ(px[std::size_t(80 + 50) * w + 100 + 70], 0x0000FFu);
    EXPECT_NE(px[std::size_t(80 + 5) * w + 100 - 3], 0xFF0000u) << "no host frame around it";
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        std::filesystem::copy_file(shot, std::string(keep) + "/sdl_smoke.png",
                                   std::filesystem::copy_options::overwrite_existing);

    // Without a window manager the focus follows the pointer: put it on the window.
    ASSERT_EQ(x.run("xdotool mousemove 160 130 sleep 0.2 key F1"), 0);
    EXPECT_TRUE(wait_for(*be, [&](const Event& e) {
        return e.type == EventType::KeyDown && e.key == VK_F1 && e.window == id;
    })) << "F1 from xdotool";
    ASSERT_EQ(x.run("xdotool type a"), 0);
    EXPECT_TRUE(wait_for(*be, [&](const Event& e) { return e.type == EventType::Char && e.ch == 'a'; }));
    ASSERT_EQ(x.run("xdotool click 1"), 0);
    Event down;
    EXPECT_TRUE(wait_for(*be, [&](const Event& e) {
        down = e;
        return e.type == EventType::MouseDown;
    }));
    EXPECT_EQ(down.button, 1);
    EXPECT_EQ(down.x, 60);
    EXPECT_EQ(down.y, 50);
    EXPECT_EQ(down.screen_x, 160);
    EXPECT_EQ(down.screen_y, 130);

    be->destroy_window(id);
    be.reset();
    std::filesystem::remove_all(tmpl);
}

TEST(SdlSmoke, ClipboardKeepsCodePage1252TextAndLineEnds) {
    if (!have("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    PrivateXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto be = kv::display::make_sdl_backend();
    ASSERT_TRUE(be);
    auto id = be->create_window("KvClip", 10, 10, 50, 50);
    be->show_window(id, true);
    const std::string text = "Gr\xFC\xDF" "e \x80 5\r\nzweite Zeile"; // umlaut, sharp s, euro sign
    be->set_clipboard(text);
    EXPECT_EQ(be->clipboard(), text);
    be->destroy_window(id);
    be.reset();
}

TEST(SdlSmoke, ScaledWindowsAreCrispBlocksAndThePointerMapsBack) {
    if (!have("Xvfb") || !have("xdotool") || !have("import"))
        GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    PrivateXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("KV_SCALE", "2", 1);
    auto be = kv::display::make_sdl_backend();
    unsetenv("KV_SCALE");
    ASSERT_TRUE(be);
    EXPECT_EQ(be->screen_width(), 512) << "the screen in our pixels";
    EXPECT_EQ(be->screen_height(), 384);
    auto id = be->create_window("KvScaled", 50, 40, 100, 60);
    auto s = be->surface(id);
    ASSERT_EQ(s.width, 100) << "the framebuffer keeps the window's own size";
    // A checkerboard of single pixels: scaled, each must become a clean 2 x 2 block.
    for (int y = 0; y < s.height; ++y)
        for (int xx = 0; xx < s.width; ++xx)
            s.pixels[y * s.stride + xx] = ((xx + y) & 1) ? 0x000000 : 0xFFFFFF;
    be->show_window(id, true);
    be->invalidate(id);
    char tmpl[] = "/tmp/kv_scale_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string shot = std::string(tmpl) + "/screen.png";
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    for (int attempt = 0; attempt < 50; ++attempt) {
        wait_for(
            *be, [](const Event&) { return false; }, 200);
        be->flush_now();
        ASSERT_EQ(x.run("import -window root " + shot), 0);
        ASSERT_TRUE(kv::display::headless::read_png(shot, w, h, px));
        if (px[std::size_t(80) * w + 100] == 0xFFFFFFu && px[std::size_t(80) * w + 102] == 0x000000u) break;
    }
    // Host pixels: the window at 100,80, 200 x 120.
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int xx = 0; xx < 200; ++xx) {
            std::uint32_t want = ((xx / 2 + y / 2) & 1) ? 0x000000 : 0xFFFFFF;
            wrong += px[std::size_t(80 + y) * w + 100 + xx] != want;
        }
    EXPECT_EQ(wrong, 0) << "nearest-neighbour blocks, no blur, in place";
    EXPECT_NE(px[std::size_t(80 + 120) * w + 100], 0xFFFFFFu) << "ends at twice the height";
    // A click at host pixel (161, 121) lies in window pixel (30, 20), screen pixel (80, 60).
    ASSERT_EQ(x.run("xdotool mousemove 161 121 sleep 0.2 click 1"), 0);
    Event down;
    EXPECT_TRUE(wait_for(*be, [&](const Event& e) {
        down = e;
        return e.type == EventType::MouseDown;
    }));
    EXPECT_EQ(down.x, 30);
    EXPECT_EQ(down.y, 20);
    EXPECT_EQ(down.screen_x, 80);
    EXPECT_EQ(down.screen_y, 60);
    // Moved in our pixels, the host window moves twice as far.
    be->move_window(id, 10, 20, 100, 60);
    wait_for(
        *be, [](const Event&) { return false; }, 300);
    EXPECT_EQ(x.run("xdotool search --name KvScaled getwindowgeometry | grep -q 'Position: 20,40'"), 0);
    be->destroy_window(id);
    be.reset();
    std::filesystem::remove_all(tmpl);
}

} // namespace
