/*
 * Checks how a message number and a suffix become the text shown to the user, as caught by the
 * recorder. show_error returns 1 when it has shown something and 0, silently, for a number it does
 * not know. The comparison is exact, so a change of wording in the catalogue has to be made here
 * too.
 */
#include "test_support.h"
#include "engine/messages.h"

class Messages : public EngineTest {};

TEST_F(Messages, TextsWithSuffixes) {
    struct {
        WORD n;
        const char* suffix;
        const char* text;
    } cases[] = {
        {11, " !", "Invalid file header !"},
        {3, "C:\\DATEN\\BRIEF.TXT", "Cannot open the file C:\\DATEN\\BRIEF.TXT"},
        {10, " !", "Error writing file:  !"},
        {19, " !", "There is not enough temporary space on any of your disks to perform this operation !"},
        {16, " !", "Unkonwn archiv format !"},
        {35, " !", "Cannot remove files from a write-protected target !"},
        {30, "X", "File does not exist: X"},
        {201, " !", "Error: Cannot allocate enough memory !"},
        {202, "", "Error: Cannot lock memory segment"},
        {203, " !", "Error loading string ressource !"},
    };
    for (auto c : cases) {
        g_rec.infos.clear();
        EXPECT_EQ(show_error(c.n, c.suffix), 1) << c.n;
        ASSERT_EQ(g_rec.infos.size(), 1u) << c.n;
        EXPECT_EQ(g_rec.infos[0], c.text) << c.n;
    }
}

TEST_F(Messages, NotInCatalogue) {
    for (WORD n : {27, 34, 36, 0, 20, 21, 200}) {
        EXPECT_EQ(show_error(n, " !"), 0) << n;
    }
    EXPECT_TRUE(g_rec.infos.empty());
}

TEST_F(Messages, StringTableUnavailable) {
    auto saved = g_string_loader;
    // A length of 0 means that the string could not be loaded. The fixed message then shown takes
    // the place of both the text and the caller's suffix.
    g_string_loader = [](UINT, char*, int) { return 0; };
    EXPECT_EQ(show_error(12, "X"), 1);
    // Restored before the ASSERT, which would leave the test early and keep the failing loader for
    // later tests.
    g_string_loader = saved;
    ASSERT_EQ(g_rec.infos.size(), 1u);
    EXPECT_EQ(g_rec.infos[0], "Error loading string ressource !");
}

TEST_F(Messages, BufferNeverOverflows) {
    std::string longest(400, 'P');
    EXPECT_EQ(show_error(3, longest.c_str()), 1);
    ASSERT_EQ(g_rec.infos.size(), 1u);
    // The text is cut to 255 characters: 21 of the message and 234 of the 400 in the suffix.
    EXPECT_EQ(g_rec.infos[0].size(), 255u);
    EXPECT_EQ(g_rec.infos[0].substr(0, 21), "Cannot open the file ");
}
