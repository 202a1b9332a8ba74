// Collection of a directory tree into the pending list.
#include "selection/selection_list.h"
#include "engine/settings_record.h"
#include "fixture.h"
#include "engine/program_records.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

using fixture::Drives;
using fixture::ListDouble;

class CollectTree : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::capture();
        g_settings = SettingsRecord{};
        std::strcpy(g_selection.start_dir, "C:\\DATA\\");
        list = pending.access();
        g_collect = TreeCollection{&list, 0, FALSE};
        auto c = drives.drive('C') / "DATA";
        Drives::write(c / "A.TXT", "aaaa");
        Drives::write(c / "README", "rr");
        Drives::write(c / ".secret.txt", "s");
        Drives::write(c / "SUB" / "B.TXT", "bbbbbb");
        Drives::write(c / "SUB" / "MAKEFILE", "m");
        Drives::write(c / "SUB" / "DEEP" / "C.TXT", "c");
        Drives::write(c / ".hid" / "D.TXT", "d");
        Drives::write(c / "lower" / "e.txt", "eeeee");
    }
    std::set<std::string> paths() const {
        std::set<std::string> s;
        for (auto& l : pending.lines)
            s.insert(path_from_line(l.c_str()));
        return s;
    }
    Drives drives;
    ListDouble pending;
    ListAccess list;
};

TEST_F(CollectTree, TakesMatchingFilesOfTheTreeButNothingHidden) {
    int n = collect_tree("C:\\DATA", "*.TXT", FALSE);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(paths(), (std::set<std::string>{"C:\\DATA\\A.TXT", "C:\\DATA\\SUB\\B.TXT",
                                              "C:\\DATA\\SUB\\DEEP\\C.TXT", "C:\\DATA\\lower\\e.txt"}));
    EXPECT_EQ(g_collect.bytes, 4 + 6 + 1 + 5);
    // Lines carry the name relative to the starting directory and the size.
    for (auto& l : pending.lines) {
        if (path_from_line(l.c_str()) == std::string("C:\\DATA\\SUB\\B.TXT")) {
            EXPECT_EQ(l.substr(0, 9), "SUB\\B.TXT");
            EXPECT_EQ(size_from_line(l.c_str()), 6);
            EXPECT_EQ(l.find('\t'), 41u + 1 + 8 + 4);
        }
    }
}

TEST_F(CollectTree, FweMakesNamesWithoutExtensionEndInADot) {
    g_settings.FWE = 1;
    EXPECT_EQ(collect_tree("C:\\DATA", "*.", FALSE), 2);
    EXPECT_EQ(paths(), (std::set<std::string>{"C:\\DATA\\README.", "C:\\DATA\\SUB\\MAKEFILE."}));
    pending.lines.clear();
    g_settings.FWE = 0;
    EXPECT_EQ(collect_tree("C:\\DATA", "*.", FALSE), 0);
    EXPECT_TRUE(pending.lines.empty());
    // Without the rule *.* needs a dot as well.
    EXPECT_EQ(collect_tree("C:\\DATA", "*.*", FALSE), 4);
}

TEST_F(CollectTree, SecondIdenticalUpdateAddsNothing) {
    int first = collect_tree("C:\\DATA", "*.*", TRUE);
    auto before = pending.lines;
    g_collect.bytes = 0;
    int second = collect_tree("C:\\DATA", "*.*", TRUE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(pending.lines, before);
    EXPECT_EQ(g_collect.bytes, 0);
    // Without the check the same files come in again.
    collect_tree("C:\\DATA", "*.*", FALSE);
    EXPECT_EQ(pending.lines.size(), 2 * before.size());
}

TEST_F(CollectTree, ListLimit) {
    // 650 lines: one more is added, the next match finds the list full.
    for (int i = 0; i < PENDING_LIST_LIMIT; i++)
        pending.lines.push_back("Z" + std::to_string(10000 + i));
    int n = collect_tree("C:\\DATA", "*.TXT", FALSE);
    EXPECT_EQ(n, -2);
    EXPECT_EQ(pending.lines.size(), (size_t)PENDING_LIST_LIMIT + 1);
    EXPECT_TRUE(g_collect.list_full);
    // With the mark set, the next update adds nothing and stops at its first match.
    EXPECT_EQ(collect_tree("C:\\DATA", "*.TXT", FALSE), -1);
    EXPECT_EQ(pending.lines.size(), (size_t)PENDING_LIST_LIMIT + 1);
}

TEST_F(CollectTree, ListWithoutALimitTakesEveryFile) {
    // kv3's list has no list box behind it: the 651 lines do not apply.
    g_collect.line_limit = -1;
    for (int i = 0; i < PENDING_LIST_LIMIT + 50; i++)
        pending.lines.push_back("Z" + std::to_string(10000 + i));
    EXPECT_EQ(collect_tree("C:\\DATA", "*.TXT", FALSE), 4);
    EXPECT_FALSE(g_collect.list_full);
    EXPECT_EQ(pending.lines.size(), (size_t)PENDING_LIST_LIMIT + 54);
}

TEST_F(CollectTree, NegativeResultCountsTheFilesOfTheTreeSeen) {
    // Full while inside a subdirectory: the count includes the files of the levels above.
    for (int i = 0; i < PENDING_LIST_LIMIT - 1; i++)
        pending.lines.push_back("Z" + std::to_string(10000 + i));
    int n = collect_tree("C:\\DATA", "*.TXT", FALSE);
    // A.TXT (650 lines), lower\e.txt or SUB\B.TXT (651), then the next match is refused.
    EXPECT_EQ(n, -3);
    EXPECT_EQ(pending.lines.size(), (size_t)PENDING_LIST_LIMIT + 1);
}

TEST_F(CollectTree, RefusedLineEndsTheCollection) {
    pending.capacity = 1;
    EXPECT_EQ(collect_tree("C:\\DATA", "*.TXT", FALSE), -2);
    EXPECT_EQ(pending.lines.size(), 1u);
    EXPECT_FALSE(g_collect.list_full);
}

TEST_F(CollectTree, RootDirectory) {
    std::strcpy(g_selection.start_dir, "C:\\");
    EXPECT_EQ(collect_tree("C:\\", "A.TXT", FALSE), 1);
    EXPECT_EQ(paths(), (std::set<std::string>{"C:\\DATA\\A.TXT"}));
}

// Links never lead the collection out of the tree: a link to ".." would bring the same files again
// and again, a link elsewhere files from outside.
TEST_F(CollectTree, NeverEntersADirectoryThroughALink) {
    auto c = drives.drive('C') / "DATA";
    std::filesystem::create_symlink("..", c / "UP");
    Drives::write(drives.drive('C') / "ELSEWHERE" / "X.TXT", "x");
    std::filesystem::create_symlink(drives.drive('C') / "ELSEWHERE", c / "SUB" / "OUT");
    EXPECT_EQ(collect_tree("C:\\DATA", "*.TXT", FALSE), 4);
    EXPECT_EQ(paths(), (std::set<std::string>{"C:\\DATA\\A.TXT", "C:\\DATA\\SUB\\B.TXT",
                                              "C:\\DATA\\SUB\\DEEP\\C.TXT", "C:\\DATA\\lower\\e.txt"}));
}

// With a note hook every entry left out is told, with its reason; a link to a file is taken (and
// told); names that differ only in case are told, and taken only when twins are asked for.
TEST_F(CollectTree, TellsEveryEntryItLeavesOut) {
    auto c = drives.drive('C') / "DATA";
    Drives::write(drives.drive('C') / "ELSEWHERE" / "X.TXT", "x");
    ASSERT_EQ(::mkfifo((c / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink(c / "gone.txt", c / "dead.txt");
    Drives::write(c / "\xe2\x82\xac.txt", "euro");
    Drives::write(c / "a.txt", "twin");
    std::filesystem::create_symlink(drives.drive('C') / "ELSEWHERE" / "X.TXT", c / "tofile.txt");
    std::filesystem::create_symlink(drives.drive('C') / "ELSEWHERE", c / "todir");
    Drives::write(c / "Sub" / "F.TXT", "case twin of a directory");
    std::string deep(120, 'd');
    Drives::write(c / deep / deep / "LONG.TXT", "l");

    std::set<std::pair<int, std::string>> notes;
    g_collect.note = [](int what, LPCSTR dir, LPCSTR name, void* ctx) {
        static_cast<std::set<std::pair<int, std::string>>*>(ctx)->insert({what, std::string(dir) + "|" + name});
    };
    g_collect.context = &notes;
    g_collect.case_twins = FALSE; // as for an archive
    collect_tree("C:\\DATA", "*.TXT", FALSE);
    std::string long_dir = "C:\\DATA\\" + deep + "\\" + deep; // 249 characters: LONG.TXT does not fit
    std::set<std::pair<int, std::string>> want = {
        {TREE_SPECIAL, "C:\\DATA|pipe.txt"},
        {TREE_DANGLING_LINK, "C:\\DATA|dead.txt"},
        {TREE_NO_DOS_NAME, "C:\\DATA|\xe2\x82\xac.txt"},
        {TREE_CASE_TWIN, "C:\\DATA|a.txt"},
        {TREE_LINK_TO_FILE, "C:\\DATA|tofile.txt"},
        {TREE_LINK_TO_DIR, "C:\\DATA|todir"},
        {TREE_CASE_TWIN, "C:\\DATA|Sub"},
        {TREE_HIDDEN, "C:\\DATA|.secret.txt"},
        {TREE_HIDDEN, "C:\\DATA|.hid"},
        {TREE_PATH_TOO_LONG, long_dir + "|LONG.TXT"},
    };
    EXPECT_EQ(notes, want);
    std::set<std::string> got = paths();
    EXPECT_TRUE(got.count("C:\\DATA\\tofile.txt"));
    EXPECT_TRUE(got.count("C:\\DATA\\A.TXT"));
    EXPECT_FALSE(got.count("C:\\DATA\\a.txt"));
    EXPECT_FALSE(got.count("C:\\DATA\\Sub\\F.TXT"));

    // A wipe (and the Select Files dialog) takes both twins.
    pending.lines.clear();
    g_collect.case_twins = TRUE;
    collect_tree("C:\\DATA", "*.TXT", FALSE);
    EXPECT_TRUE(paths().count("C:\\DATA\\a.txt"));
    EXPECT_TRUE(paths().count("C:\\DATA\\Sub\\F.TXT"));
    g_collect = TreeCollection{&list, 0, FALSE};
}

TEST_F(CollectTree, TellsOfAnUnreadableDirectory) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    auto c = drives.drive('C') / "DATA";
    std::filesystem::permissions(c / "SUB", std::filesystem::perms::none);
    std::vector<std::string> notes;
    g_collect.note = [](int what, LPCSTR dir, LPCSTR, void* ctx) {
        if (what == TREE_UNREADABLE) static_cast<std::vector<std::string>*>(ctx)->push_back(dir);
    };
    g_collect.context = &notes;
    collect_tree("C:\\DATA", "*.TXT", FALSE);
    EXPECT_EQ(notes, std::vector<std::string>{"C:\\DATA\\SUB"});
    g_collect = TreeCollection{&list, 0, FALSE};
}

} // namespace
