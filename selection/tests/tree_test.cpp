// Collection of a directory tree into the pending list.
#include "selection/selection_list.h"
#include "engine/settings_record.h"
#include "fixture.h"
#include <gtest/gtest.h>
#include <set>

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

} // namespace
