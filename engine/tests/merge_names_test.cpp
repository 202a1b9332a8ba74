// A merge replaces the old member that the DOS layer takes for the same file as a new one.
#include "test_support.h"
#include "engine/member_names.h"
#include <filesystem>

namespace {

// Keys are compared only with each other, so their format is free to change. Trailing dots and
// spaces, letter case and the kind of slash must not matter, but directories must: "A\\B.TXT" is
// not "B.TXT", and ".." stays distinct from ".".
TEST(DosNameKey, NamesTheDosLayerTakesForOneFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"DOC.TXT", "doc.txt", true},
        {"README.", "README", true},
        {"README. ", "readme", true},
        {"TREE\\a.txt", "tree/A.TXT", true},
        {"DIR.\\X", "dir\\x", true},
        {"\x84T\x82.TXT", "\x8eT\x90.TXT", true}, // OEM lower and upper case of accented letters
        {"A.TXT", "B.TXT", false},
        {"A.TXT", "A.TXT.BAK", false},
        {"A\\B.TXT", "B.TXT", false},
        {"..\\A", ".\\A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_name_key(c.a) == dos_name_key(c.b), c.same) << c.a << " / " << c.b;
}

class MergeNames : public EngineTest {};

// One host file is stored under the old spelling and then merged under the new one. A single line
// carrying the new spelling must remain; two lines would mean that the merge took the names for
// different files.
TEST_F(MergeNames, NewMemberReplacesItsCaseAndDotTwin) {
    struct Case {
        const char* what;
        const char* host_name; // below D:\SRC
        const char* old_name;  // stored by the first job
        const char* new_name;  // stored by the merge
    } cases[] = {
        {"case", "doc.txt", "DOC.TXT", "doc.txt"},
        {"trailing dot", "README", "README.", "README"},
        {"directory case", "tree/a.txt", "TREE\\A.TXT", "tree\\a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with an empty source directory and no archive, so the count of one
        // line cannot be affected by the round before.
        std::filesystem::remove_all(host("D:\\SRC"));
        std::filesystem::remove(host("D:\\ARC.KV3"));
        std::filesystem::create_directories(host("D:\\SRC\\tree"));
        std::string dos = std::string("D:\\SRC\\") + c.host_name;
        // The table gives host names with '/', while write_text is given a DOS path here.
        for (char& ch : dos)
            if (ch == '/') ch = '\\';
        write_text(dos, "old contents");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {c.old_name}, ALG_DES1), 0);
        write_text(dos, "new contents, longer");
        set_passwords("secret", "secret", "secret");
        ASSERT_EQ(encrypt("D:\\ARC.KV3", {c.new_name}, ALG_DES1, true), 0);
        auto lines = listing("D:\\ARC.KV3");
        ASSERT_EQ(lines.size(), 1u);
        // The stored name follows the first tab. In a line without a tab, npos + 1 wraps to 0 and
        // the whole line is compared.
        EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), c.new_name);
    }
}

TEST_F(MergeNames, OtherMembersStay) {
    write_text("D:\\SRC\\A.TXT", "a");
    write_text("D:\\SRC\\B.TXT", "b");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"A.TXT", "B.TXT"}, ALG_DES1), 0);
    set_passwords("secret", "secret", "secret");
    ASSERT_EQ(encrypt("D:\\ARC.KV3", {"a.txt"}, ALG_DES1, true), 0);
    auto lines = listing("D:\\ARC.KV3");
    // Two lines rather than three: "a.txt" took the place of "A.TXT". The checks below also fix
    // the order, the merged member before the untouched one.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), "a.txt");
    EXPECT_EQ(lines[1].substr(lines[1].find('\t') + 1), "B.TXT");
}

} // namespace
