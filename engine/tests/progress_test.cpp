/*
 * Checks the progress reports of a running job and the path shortening. Reports go through
 * report_progress, which passes its figures to the recorder in g_rec, pumps messages at a pace set
 * by g_state and g_report_count, and returns the stop flag. That state outlives a single call, so
 * the pacing test sets it before counting. Path shortening is tested directly, without the
 * fixture.
 */
#include "test_support.h"
#include "engine/progress.h"
#include "win/user.h"
#include <cstring>

class ProgressReport : public EngineTest {};

// A job takes "IMR" from its request into the job state.
TEST_F(ProgressReport, PacingWithoutImrCountsAcrossCalls) {
    g_state.pump_every_report = false;
    g_report_count = 0;
    std::vector<int> pumped_at;
    // Declared outside the loops because the pump callback captures it by reference to note which
    // call pumped.
    int n = 0;
    g_rec.on_pump = [&] { pumped_at.push_back(n); };
    for (n = 1; n <= 34; n++)
        report_progress(100, 50, 50, 10, 5);
    // Every eleventh report pumps, and the count goes on from call to call; call 34 shows that it
    // starts over after a pump.
    EXPECT_EQ(pumped_at, (std::vector<int>{11, 22, 33}));
    g_state.pump_every_report = true;
    pumped_at.clear();
    for (n = 1; n <= 3; n++)
        report_progress(100, 50, 50, 10, 5);
    EXPECT_EQ(pumped_at, (std::vector<int>{1, 2, 3}));
}

// The arguments are the same in both calls, so only g_state.stop can turn the result from 0 into
// 1.
TEST_F(ProgressReport, StopFlagIsTheResult) {
    EXPECT_EQ(report_progress(1, 1, 0, 1, 0), 0);
    g_state.stop = true;
    EXPECT_EQ(report_progress(1, 1, 0, 1, 0), 1);
}

// A path no longer than the width stays whole, but a shortened one must end up below it. Dropping
// WINDOWS from the first path takes it from 38 to 33 characters, which is not below 33, so SYSTEM
// goes too and 29 remain. In the second, one drop gives 34, below 35.
TEST(ShortenPath, Examples) {
    struct {
        const char* path;
        int width;
        const char* expect;
    } cases[] = {
        {"C:\\WINDOWS\\SYSTEM\\VERYLONGDIR\\FILE.TXT", 33, "C:\\..\\..\\VERYLONGDIR\\FILE.TXT"},
        {"C:\\DOCUMENTS\\LETTERS\\1994\\MARCH\\SMITH.DOC", 35, "C:\\..\\LETTERS\\1994\\MARCH\\SMITH.DOC"},
        {"C:\\EXACTLY\\THIRTYTHREE\\CHARSX.TXT", 33, "C:\\EXACTLY\\THIRTYTHREE\\CHARSX.TXT"},
        {"SHORT", 33, "SHORT"},
    };
    for (auto c : cases)
        EXPECT_STREQ(shorten_path(c.path, c.width), c.expect) << c.path;
    // Guards the boundary case above: it tests equality with the width only while the literal has
    // exactly 33 characters.
    EXPECT_EQ(std::strlen("C:\\EXACTLY\\THIRTYTHREE\\CHARSX.TXT"), 33u);
}

// Paths that no dropping makes short enough still give a terminated result below the width.
TEST(ShortenPath, AlwaysEndsWithinWidth) {
    std::string many;
    for (int i = 0; i < 60; i++)
        many += "A\\";
    many += "F.TXT";
    std::string nobackslash(300, 'N');
    std::string longname = "C:\\" + std::string(250, 'L') + "\\X";
    std::string huge(5000, '\\');
    for (const std::string& p : {many, nobackslash, longname, huge}) {
        for (int w : {33, 35, 46, 1, 2, 3, 300}) {
            const char* r = shorten_path(p.c_str(), w);
            std::size_t len = std::strlen(r);
            if (p.size() > (std::size_t)w) {
                // For width 1 this leaves only the empty string.
                EXPECT_LT(len, (std::size_t)std::max(w, 1)) << w;
            } else {
                // This compares pointers, not text: a path that fits is returned itself, not as a
                // copy.
                EXPECT_EQ(r, p.c_str());
            }
        }
    }
    // Two dots and seven letters make nine characters, one below the width of 10.
    EXPECT_STREQ(shorten_path(nobackslash.c_str(), 10), ".."
                                                        "NNNNNNN");
}

// The report's figures as the sink gets them: the counts, and the percentages by integer division with
// 100 for a divisor of 0.
TEST_F(ProgressReport, FiguresAndPercentages) {
    struct {
        LONG total, remaining, done, file_size, file_done;
        unsigned total_pct, file_pct;
    } cases[] = {
        {200, 150, 50, 30, 10, 25, 33},
        {0, 0, 0, 0, 0, 100, 100},
        {1000, 1, 999, 7, 7, 99, 100},
    };
    // The recorder's last report is overwritten by each call, so it is checked before the next
    // one. Percentages are cut, not rounded: 10 of 30 gives 33, and 999 of 1000 gives 99.
    for (auto c : cases) {
        report_progress(c.total, c.remaining, c.done, c.file_size, c.file_done);
        EXPECT_EQ(g_rec.last.total, c.total);
        EXPECT_EQ(g_rec.last.remaining, c.remaining);
        EXPECT_EQ(g_rec.last.done, c.done);
        EXPECT_EQ(g_rec.last.file_size, c.file_size);
        EXPECT_EQ(g_rec.last.file_done, c.file_done);
        EXPECT_EQ(g_rec.last.total_percent, c.total_pct);
        EXPECT_EQ(g_rec.last.file_percent, c.file_pct);
    }
}
