// The four list operations over a real list box of the platform (headless).
#include "selection/listbox_adapter.h"
#include "display/display.h"
#include "fixture.h"
#include "selection/selection_list.h"
#include "win/styles.h"
#include "win/windows.h"
#include <gtest/gtest.h>

namespace {

// Creates a sorted list box on the headless display and drives it through the operations that
// listbox_access returns, passing list.control back as the first argument. The second test follows
// lines the whole way: from the box through build_selection_list into the global g_selection, then
// through fill_job_list into a second box. SetUp resets the window layer before creating the box,
// and TearDown frees the global selection, which would otherwise outlive the test that built it.
class ListBoxAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        kv::display::use_headless();
        kv::user::reset();
        kv::user::init();
        box = CreateWindow("LISTBOX", "", LBS_SORT | LBS_HASSTRINGS, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
        ASSERT_NE(box, nullptr);
        list = listbox_access(box);
    }
    void TearDown() override {
        free_selection_list();
        kv::user::reset();
    }
    HWND box = nullptr;
    ListAccess list{};
};

TEST_F(ListBoxAdapter, AddCountGetFind) {
    EXPECT_EQ(list.count_lines(list.control), 0);
    EXPECT_GE(list.add_line(list.control, "b line"), 0);
    EXPECT_GE(list.add_line(list.control, "A line"), 0);
    EXPECT_GE(list.add_line(list.control, "c line"), 0);
    EXPECT_EQ(list.count_lines(list.control), 3);
    char buf[SELECTION_LINE_MAX];
    EXPECT_EQ(list.get_line(list.control, 0, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "A line"); // sorted without regard to case
    char small[4];
    // Four bytes hold three characters and the closing null, so "c line" is cut to "c l" and the
    // result counts the copied characters only.
    EXPECT_EQ(list.get_line(list.control, 2, small, sizeof small), 3);
    EXPECT_STREQ(small, "c l");
    EXPECT_LT(list.get_line(list.control, 3, buf, sizeof buf), 0);
    EXPECT_EQ(list.find_line(list.control, "B LINE"), 1);
    EXPECT_LT(list.find_line(list.control, "b lin"), 0); // whole lines only
}

TEST_F(ListBoxAdapter, SelectionListInTheListBoxOrder) {
    list.add_line(list.control, "Z.TXT 30 \tC:\\Z.TXT");
    list.add_line(list.control, "a.txt 10 \tC:\\a.txt");
    list.add_line(list.control, "M.TXT 20 \tC:\\M.TXT");
    EXPECT_EQ(build_selection_list(&list, SEL_FROM_LINE), 3);
    ASSERT_EQ(selection_count(), 3);
    EXPECT_STREQ(g_selection.first->path, "C:\\a.txt");
    EXPECT_STREQ(g_selection.first->next->next->path, "C:\\Z.TXT");
    EXPECT_EQ(selection_total(), 60);
    HWND out = CreateWindow("LISTBOX", "", LBS_SORT | LBS_HASSTRINGS, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ListAccess o = listbox_access(out);
    // The second box starts empty, so its lines can only come from g_selection; index 1 is then
    // the middle name, M.TXT.
    EXPECT_EQ(fill_job_list(&o, FALSE), 3);
    char buf[SELECTION_LINE_MAX];
    o.get_line(o.control, 1, buf, sizeof buf);
    EXPECT_STREQ(path_from_line(buf), "C:\\M.TXT");
    EXPECT_EQ(size_from_line(buf), 20);
}

} // namespace
