// desprobe against dosprobe's reference text: headless (standard output) and in its window on a
// private X server, where the window's transcript, its title and its pixels are checked.
#include "display/headless/headless.h"
#include "gdi/dc.h"
#include "services/console.h"
#include "win/gdi.h"
#include "platform/display/tests/xvfb.h"
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Desprobe : ::testing::Test {
    fs::path bin, golden, dir;
    void SetUp() override {
        const char* b = std::getenv("KV_BIN_DIR");
        const char* src = std::getenv("KV_SOURCE_DIR");
        if (!src) GTEST_SKIP() << "KV_SOURCE_DIR not set (run through ctest)";
        // Programs land in bin/ beside the tests/ folder of this executable.
        std::string bin_dir =
            b ? std::string(b)
              : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
        b = bin_dir.c_str();
        bin = fs::path(b) / "desprobe";
        golden = fs::path(src) / "des/tests/dosprobe.golden";
        ASSERT_TRUE(fs::exists(bin)) << bin;
        ASSERT_TRUE(fs::exists(golden)) << golden;
        char tmpl[] = "/tmp/kv_desprobe_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
};

TEST_F(Desprobe, HeadlessPrintsDosprobesTextToStandardOutput) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY KV_HEADLESS=1 XDG_CONFIG_HOME=" + dir.string() +
                      " " + bin.string() + " > " + (dir / "out").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(dir / "out"), slurp(golden));
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(Desprobe, WindowShowsTheSameTextAndStaysUntilClosed) {
    if (!have("Xvfb") || !have("xdotool") || !have("import"))
        GTEST_SKIP() << "Xvfb, xdotool or imagemagick missing";
    PrivateXServer x;
    ASSERT_FALSE(x.display.empty());
    fs::path log = dir / "window.log", out = dir / "out";
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("KV_HEADLESS");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("KV_CONSOLE_LOG", log.c_str(), 1);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    bool reaped = false;
    auto finished = [&] { return reaped || (reaped = waitpid(pid, &status, WNOHANG) == pid); };
    struct Reaper { // a failed check must not leave the program running
        pid_t pid;
        bool& reaped;
        ~Reaper() {
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid, reaped};
    // The title turns "(Inactive ...)" when the test has run; the window stays.
    // Generous waits: on a loaded two-core machine the X server and the program share the cores.
    bool inactive = false;
    for (int i = 0; i < 600 && !inactive; ++i) {
        inactive = x.run("xdotool search --name '^\\(Inactive .*desprobe' > " + (dir / "wid").string() +
                         " 2>/dev/null") == 0;
        if (!inactive) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(inactive) << "no window titled (Inactive ...desprobe); "
                          << (finished() ? "desprobe ended with status " + std::to_string(status)
                                         : std::string("desprobe still runs"));
    EXPECT_EQ(slurp(log), slurp(golden)) << "the window got exactly dosprobe's text";
    EXPECT_EQ(slurp(out), "") << "nothing went to standard output";
    EXPECT_FALSE(finished()) << "the program waits for the window to be closed";

    // Pixels: four text rows and an empty fifth one inside the window.
    std::string geom_file = (dir / "geom").string();
    ASSERT_EQ(
        x.run("xdotool getwindowgeometry --shell $(head -1 " + (dir / "wid").string() + ") > " + geom_file),
        0);
    std::string geom = slurp(geom_file);
    auto value = [&](const char* key) {
        auto at = geom.find(std::string(key) + "=");
        return at == std::string::npos ? -1 : std::atoi(geom.c_str() + at + std::strlen(key) + 1);
    };
    int wx = value("X"), wy = value("Y"), ww = value("WIDTH");
    ASSERT_GE(wx, 0);
    // Count dark pixels per text row below the caption; the cell height is the OEM font's.
    kv::display::use_headless();
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(ic, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(ic, &tm);
    DeleteDC(ic);
    const int cell = tm.tmHeight;
    kv::services::Console probe(kv::display::backend(), "probe");
    const int caption = probe.caption_height();
    std::string shot = (dir / "screen.png").string();
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    auto dark_in = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int xx = wx + 6; xx < wx + ww - 6; ++xx)
                if ((px[std::size_t(y) * w + xx] & 0xFFFFFF) == 0) ++n;
        return n;
    };
    int top = wy + kv::services::Console::k_frame + caption;
    int rows_with_text = 0;
    // The window presents at display rate: look again until the four rows show, for a few seconds.
    for (int attempt = 0; attempt < 40 && rows_with_text != 4; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(x.run("import -window root " + shot), 0);
        ASSERT_TRUE(kv::display::headless::read_png(shot, w, h, px));
        rows_with_text = 0;
        for (int r = 0; r < 4; ++r)
            rows_with_text += dark_in(top + r * cell + 2, top + r * cell + cell - 3) > 100;
    }
    if (const char* keep = std::getenv("KV_KEEP_SHOTS"))
        fs::copy_file(shot, fs::path(keep) / "desprobe_window.png", fs::copy_options::overwrite_existing);
    EXPECT_EQ(rows_with_text, 4);
    EXPECT_EQ(dark_in(top + 4 * cell + 2, top + 6 * cell), 0) << "an empty line after the four results";

    // Close it as a user would: Alt+F4 on the focused window.
    ASSERT_EQ(x.run("xdotool mousemove " + std::to_string(wx + 100) + " " + std::to_string(wy + 100) +
                    " sleep 0.2 key alt+F4"),
              0);
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = finished();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ended) << "closing the window ends the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
