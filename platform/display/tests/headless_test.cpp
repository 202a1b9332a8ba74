/*
 * Drives the headless display back-end through the same `Backend` interface a program uses, while
 * the `hl::` functions play the outside world: they set the clock, inject events and read back
 * what the back-end recorded. Time is virtual, so a wait finishes by moving the clock rather than
 * by sleeping. The fixture resets the event queue, idle handler and clock before each test, but
 * not the windows or counters, so tests destroy their windows and compare counters with an earlier
 * reading.
 */
#include "display/headless/headless.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace hl = kv::display::headless;
using kv::display::Event;
using kv::display::EventType;

namespace {

struct Headless : ::testing::Test {
    // The comma operator makes the choice of back-end run before `backend()` is called, and both
    // happen before `SetUp`.
    kv::display::Backend& be = (kv::display::use_headless(), kv::display::backend());
    void SetUp() override {
        hl::clear_events();
        hl::set_idle_handler({});
        hl::set_ms(1000);
    }
    // A handler may capture a test's locals by reference, so it must not stay installed for later
    // waits.
    void TearDown() override { hl::set_idle_handler({}); }
};

TEST_F(Headless, ChosenWhenAskedAndClockIsVirtual) {
    EXPECT_TRUE(be.is_headless());
    EXPECT_EQ(be.now_ms(), 1000u);
    hl::advance_ms(250);
    EXPECT_EQ(be.now_ms(), 1250u);
    hl::set_ms(7);
    EXPECT_EQ(be.now_ms(), 7u);
}

TEST_F(Headless, InjectedEventsComeBackInOrder) {
    Event a;
    a.type = EventType::KeyDown;
    a.key = 0x70;
    Event b;
    b.type = EventType::Char;
    b.ch = 'x';
    hl::push_event(a);
    hl::push_event(b);
    EXPECT_EQ(hl::pending_events(), 2u);
    Event out;
    ASSERT_TRUE(be.poll_event(out));
    EXPECT_EQ(out.type, EventType::KeyDown);
    EXPECT_EQ(out.key, 0x70u);
    // An event is already queued, so the wait hands it over without spending its 100 ms.
    ASSERT_TRUE(be.wait_event(out, 100));
    EXPECT_EQ(out.ch, unsigned('x'));
    EXPECT_FALSE(be.poll_event(out));
    EXPECT_EQ(be.now_ms(), 1000u) << "pending input does not move the clock";
}

TEST_F(Headless, WaitWithoutInputAdvancesClockAndNeverBlocks) {
    Event out;
    auto before = hl::idle_waits();
    EXPECT_FALSE(be.wait_event(out, 50));
    EXPECT_EQ(be.now_ms(), 1050u);
    // With -1 there is no deadline to move the clock to, so it stays at 1050, yet the call still
    // counts as an idle wait.
    EXPECT_FALSE(be.wait_event(out, -1));
    EXPECT_EQ(be.now_ms(), 1050u) << "an endless wait with nothing to do returns at once";
    EXPECT_EQ(hl::idle_waits(), before + 2);
}

TEST_F(Headless, IdleHandlerPlaysEventsWhenTheProgramWaits) {
    int calls = 0;
    hl::set_idle_handler([&] {
        ++calls;
        if (calls > 2) return false; // nothing more to play
        Event e;
        e.type = EventType::KeyDown;
        // `calls` is raised first, so the two events carry 'B' and 'C'; the third call returns
        // false and lets the clock run from 1000 to 2000.
        e.key = unsigned('A' + calls);
        hl::push_event(e);
        return true;
    });
    Event out;
    ASSERT_TRUE(be.wait_event(out, 1000));
    EXPECT_EQ(out.key, unsigned('B'));
    ASSERT_TRUE(be.wait_event(out, 1000));
    EXPECT_EQ(out.key, unsigned('C'));
    EXPECT_EQ(be.now_ms(), 1000u);
    EXPECT_FALSE(be.wait_event(out, 1000));
    EXPECT_EQ(be.now_ms(), 2000u) << "nothing played: the clock runs to the deadline";
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(be.poll_event(out)) << "poll never asks the handler";
    EXPECT_EQ(calls, 3);
}

TEST_F(Headless, HandlerThatActsWithoutEventsLeavesTheClock) {
    // Returning true says the handler did something, so the wait ends without an event at 1005
    // instead of running on to 2000.
    hl::set_idle_handler([] {
        hl::advance_ms(5);
        return true;
    });
    Event out;
    EXPECT_FALSE(be.wait_event(out, 1000));
    EXPECT_EQ(be.now_ms(), 1005u);
}

TEST_F(Headless, WindowsKeepGeometryAndFramebuffers) {
    auto id = be.create_window("Title", 10, 20, 30, 40);
    ASSERT_NE(id, 0u);
    hl::WindowInfo info;
    ASSERT_TRUE(hl::window_info(id, info));
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.width, 30);
    EXPECT_FALSE(info.shown);
    auto s = be.surface(id);
    EXPECT_EQ(s.width, 30);
    EXPECT_EQ(s.height, 40);
    // The stride counts pixels, not bytes: 30 for a window 30 wide.
    EXPECT_EQ(s.stride, 30);
    s.pixels[0] = 0x123456;
    EXPECT_EQ(hl::window_pixels(id).pixels[0], 0x123456u);
    be.show_window(id, true);
    be.set_title(id, "(Inactive X)");
    be.move_window(id, 1, 2, 50, 60);
    ASSERT_TRUE(hl::window_info(id, info));
    EXPECT_TRUE(info.shown);
    EXPECT_EQ(info.title, "(Inactive X)");
    // The surface is fetched again because `s` still describes the 30 x 40 framebuffer.
    EXPECT_EQ(be.surface(id).width, 50);
    auto presents = info.presents;
    be.invalidate(id);
    be.flush();
    be.flush();
    ASSERT_TRUE(hl::window_info(id, info));
    EXPECT_EQ(info.presents, presents + 1) << "a present only for a change";
    be.destroy_window(id);
    EXPECT_FALSE(hl::window_info(id, info));
}

TEST_F(Headless, PngSnapshotIsDecodable) {
    auto id = be.create_window("png", 0, 0, 7, 5);
    auto s = be.surface(id);
    // Every pixel gets its own colour, so swapped axes or channels would show: x = 6, y = 4 gives
    // red 180, green 160, or 0xB4A05A.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            s.pixels[y * s.stride + x] = std::uint32_t((x * 30) << 16 | (y * 40) << 8 | 0x5A);
    // `mkdtemp` writes the final name into this buffer, so it has to be a writable array.
    char tmpl[] = "/tmp/kv_display_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/w.png";
    ASSERT_TRUE(hl::write_png(id, path));
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(hl::read_png(path, w, h, px));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // The decoded image is indexed with its width of 7, the surface with its own stride.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(px[y * 7 + x], s.pixels[y * s.stride + x]) << x << "," << y;
    EXPECT_FALSE(hl::write_png(id, std::string(tmpl) + "/missing/dir/w.png"));
    EXPECT_FALSE(hl::write_png(0xFFFFFF, path));
    std::filesystem::remove_all(tmpl);
    be.destroy_window(id);
}

TEST_F(Headless, ScreenRequestsAreRecorded) {
    auto id = be.create_window("k", 0, 0, 4, 4);
    be.set_cursor(kv::display::Cursor::Wait);
    EXPECT_EQ(hl::current_cursor(), kv::display::Cursor::Wait);
    be.clip_cursor(1, 2, 30, 40);
    EXPECT_EQ(hl::cursor_clip().right, 30);
    be.clip_cursor(0, 0, 0, 0);
    EXPECT_EQ(hl::cursor_clip().right, 0);
    be.grab_keyboard(id, true);
    hl::WindowInfo info;
    hl::window_info(id, info);
    EXPECT_TRUE(info.keyboard_grabbed);
    unsigned beeps = hl::beeps();
    be.beep();
    EXPECT_EQ(hl::beeps(), beeps + 1);
    be.destroy_window(id);
}

} // namespace
