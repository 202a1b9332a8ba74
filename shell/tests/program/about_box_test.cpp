// The about box shows what the platform reports of itself; the resource line follows the heaps.
#include "program_fixture.h"
#include "resources/korvan30_ids.h"
#include "shell/about_box.h"
#include "shell/main_window.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include <cstdio>
#include <regex>
#include <vector>

using kv::scripted::Script;

// Checks what the platform reports about itself, first as the about box prints it and then
// straight from resource_percent. The first test opens the box with a posted command, copies its
// lines into locals while it is up and compares them after run has returned. The second takes a
// baseline, makes windows and brushes, and expects both percentages to fall and then to come back
// to exactly the baseline.
TEST_F(ProgramTest, AboutBoxShowsThePlatformsAnswers) {
    std::string version, mode, cpu, dos, memory, resources;
    Script s;
    s.when("Korvan for Windows").call([](HWND w) { PostMessage(w, WM_COMMAND, CM_ABOUT, 0); });
    s.when("")
        .call([&](HWND box) {
            version = control_text(box, ID_WIN_VERSION);
            mode = control_text(box, ID_WIN_MODE);
            cpu = control_text(box, ID_PROCESSOR);
            dos = control_text(box, ID_DOS_VERSION);
            memory = control_text(box, ID_FREE_MEMORY);
            resources = control_text(box, ID_FREE_RESOURCES);
        })
        .answer(IDOK);
    s.when("Korvan for Windows").click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    // GetVersion packs Windows into the low word with the major number in the low byte, and DOS
    // into the high word with the major number in the high byte, so the two lines read their bytes
    // in opposite order. A low word of 0x0A03 prints as 3.10, a high word of 0x0616 as 6.22.
    DWORD v = GetVersion();
    char expect[64];
    std::snprintf(expect, sizeof expect, "MS Windows %d.%d", LOBYTE(LOWORD(v)), HIBYTE(LOWORD(v)));
    EXPECT_EQ(version, expect);
    std::snprintf(expect, sizeof expect, "MS DOS %d.%d", HIBYTE(HIWORD(v)), LOBYTE(HIWORD(v)));
    EXPECT_EQ(dos, expect);
    EXPECT_EQ(mode, "Enhanced Modus");
    EXPECT_EQ(cpu, "CPU 80486");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(memory, m, std::regex("Free Memory ([0-9]+) KB")));
    EXPECT_GT(std::stoul(m[1]), 0ul);
    ASSERT_TRUE(std::regex_match(resources, m, std::regex("Free Ressources ([0-9]+)%")));
    EXPECT_LE(std::stoul(m[1]), 100ul);
}

TEST_F(ProgramTest, FreeResourcesFallAsWindowsAndObjectsAreMadeAndRiseWhenFreed) {
    // The first window registers the platform's control classes for good.
    DestroyWindow(CreateWindow("STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    UINT user0 = resource_percent("USER"), gdi0 = resource_percent("GDI");
    std::vector<HWND> windows;
    for (int i = 0; i < 60; i++)
        windows.push_back(CreateWindow("STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 200; i++)
        brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    UINT user1 = resource_percent("USER"), gdi1 = resource_percent("GDI");
    EXPECT_LT(user1, user0);
    EXPECT_LT(gdi1, gdi0);
    for (HWND w : windows)
        DestroyWindow(w);
    for (HBRUSH b : brushes)
        DeleteObject(b);
    EXPECT_EQ(resource_percent("USER"), user0);
    EXPECT_EQ(resource_percent("GDI"), gdi0);
    // A name that is neither of the two heaps gives 0.
    EXPECT_EQ(resource_percent("SOUND"), 0u);
}
