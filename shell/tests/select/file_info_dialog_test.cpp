// The File Information dialog over fixture files, driven by the scripted user.
#include "../selection_dialogs/dialogs_fixture.h"
#include "engine/key_buffers.h"
#include "resources/korvan30_ids.h"
#include "shell/file_info_dialog.h"
#include "engine/program_records.h"
#include <sys/stat.h>
#include <utime.h>
#include <ctime>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

const char* const INFO = "File Information";

// Stores v low byte first, as the executable headers want it, and lengthens s with zero bytes if
// the field lies past its end. Writing 64 at 24 gives 40 00 in hex. Bits above the 16th are lost,
// so larger values go through put32.
void put16(std::string& s, size_t at, unsigned v) {
    if (s.size() < at + 2) s.resize(at + 2, '\0');
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
}
// Writes the low half first and the high half two bytes further on: 0x80 at offset 60 becomes 80
// 00 00 00 in bytes 60 to 63.
void put32(std::string& s, size_t at, unsigned v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// An executable with the new header at 0x80 and the description at the start of its name table.
std::string windows_program(const std::string& description) {
    std::string s(0x40, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    // A relocation table offset of 0x40 or more in the old header is the usual sign that a newer
    // header follows; the field at 60 then gives the place of that header.
    put16(s, 24, 64);
    put32(s, 60, 0x80);
    s.resize(0x80, '\0');
    s += "NE";
    // Field 44 of the NE header holds the position of the non-resident name table counted from the
    // start of the file, not from the header, hence 0x100 and not 0x80. The text is padded to
    // 0x100 next, so the table really begins there.
    put32(s, 0x80 + 44, 0x100);
    s.resize(0x100, '\0');
    // The first entry of the table starts with its length in one byte, which limits the
    // description to 255 characters. "Korvan for Windows" gets the length 18.
    s += (char)description.size();
    s += description;
    return s;
}

std::string dos_program() {
    std::string s(0x40, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    // 0x1C is below 0x40, so the file counts as a plain DOS program with no newer header to look
    // for.
    put16(s, 24, 0x1C);
    return s;
}

// A member header whose method tag is tag (bytes 2 to 6), and some data.
std::string archive(const char* tag) {
    // The length 2 is given explicitly because the second byte is zero and would otherwise end the
    // string, moving the tag from offset 2 to offset 1. With a tag of 5 characters the file has 2
    // + 5 + 40 = 47 bytes.
    std::string s("\x19\x00", 2);
    s += tag;
    s += std::string(40, '\x11');
    return s;
}

// A copy of what the dialog displayed, taken while it was open, so that the tests can check it
// after the window and its controls are gone.
struct Shown {
    std::string path, size, date, description;
    std::vector<int> checked;
};

Shown shown_by(HWND dlg) {
    Shown s;
    char buf[300] = "";
    GetDlgItemText(dlg, ID_NAME_FIELD, buf, sizeof buf);
    s.path = buf;
    GetDlgItemText(dlg, ID_SIZE_TEXT, buf, sizeof buf);
    s.size = buf;
    GetDlgItemText(dlg, ID_DATE_TEXT, buf, sizeof buf);
    s.date = buf;
    GetDlgItemText(dlg, ID_HINT_LINE, buf, sizeof buf);
    s.description = buf;
    // The ids are collected in the order of this loop, attributes before algorithms, and compared
    // as a list. Expected values must use the same order, for example archive, hidden, read-only.
    for (int id : {ID_ATTR_ARCHIVE, ID_ATTR_SYSTEM, ID_ATTR_HIDDEN, ID_ATTR_READONLY, ID_ALG_DES1,
                   ID_ALG_DES2, ID_ALG_DES3, ID_ALG_SROTOR})
        if (IsDlgButtonChecked(dlg, id)) s.checked.push_back(id);
    return s;
}

struct InfoCase {
    const char* what;
    const char* name; // below C:\DATA
    std::string content;
    std::string description;
    std::vector<int> checked;
};
// GoogleTest finds this function through the namespace of InfoCase and prints the case by its
// name; without it a failure would dump the bytes of the struct.
void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.what;
}

class FileInfoDialog : public SelectionDialogTest, public ::testing::WithParamInterface<InfoCase> {
  protected:
    // Opens the dialog on a DOS path, reads it and closes it with OK. The dialog does not return
    // until it is closed, so the User that plays the script is created before the call and lives
    // until after it.
    Shown open(const std::string& path) {
        Shown s;
        Script script;
        script.when(INFO)
            .call([&](HWND dlg) {
                s = shown_by(dlg);
                snapshot(INFO, "file_info.png");
            })
            .answer(IDOK);
        User user(script);
        EXPECT_EQ(file_info_dialog(nullptr, path.c_str()), 0);
        EXPECT_TRUE(user.finished()) << user.report();
        return s;
    }
};

} // namespace

TEST_P(FileInfoDialog, ShowsWhatTheFileIs) {
    const InfoCase& c = GetParam();
    fixture::Drives::write(drives->drive('C') / "DATA" / c.name, c.content);
    // The setting differs from the tags of the two DES archives, so these cases would reveal a
    // dialog that takes over the algorithm it has just displayed; the srotor_archive case alone
    // could not.
    set_current_algorithm(ALG_SROTOR);
    Shown s = open(std::string("C:\\DATA\\") + c.name);
    EXPECT_EQ(s.description, c.description);
    EXPECT_EQ(s.checked, c.checked);
    EXPECT_EQ(s.size, std::to_string(c.content.size()));
    // Looking at an archive leaves the algorithm of the next job alone.
    EXPECT_EQ(current_algorithm(), ALG_SROTOR);
}

// The programs and the text file lead to four different descriptions, and the archives share one
// text and differ in the checked algorithm. In description_not_plain the name table is well
// formed, but the byte 0x81 in the text makes the dialog fall back to its general wording.
INSTANTIATE_TEST_SUITE_P(Files, FileInfoDialog,
                         ::testing::Values(InfoCase{"windows_program",
                                                    "PROG.EXE",
                                                    windows_program("Korvan for Windows"),
                                                    "Korvan for Windows",
                                                    {ID_ATTR_ARCHIVE}},
                                           InfoCase{"description_not_plain",
                                                    "ODD.EXE",
                                                    windows_program("Caf\x81"),
                                                    "Windows file. Information not available.",
                                                    {ID_ATTR_ARCHIVE}},
                                           InfoCase{"dos_program",
                                                    "OLD.EXE",
                                                    dos_program(),
                                                    "DOS EXE-File. Information not available.",
                                                    {ID_ATTR_ARCHIVE}},
                                           InfoCase{"text_file",
                                                    "LETTER.TXT",
                                                    "Dear reader,\n",
                                                    "Not an executable file. No information.",
                                                    {ID_ATTR_ARCHIVE}},
                                           InfoCase{"des3_archive",
                                                    "BACKUP.KV3",
                                                    archive("-DE3-"),
                                                    "That's is a Korvan-encrypted file",
                                                    {ID_ATTR_ARCHIVE, ID_ALG_DES3}},
                                           InfoCase{"des1_archive",
                                                    "ONE.KV3",
                                                    archive("-DES-"),
                                                    "That's is a Korvan-encrypted file",
                                                    {ID_ATTR_ARCHIVE, ID_ALG_DES1}},
                                           InfoCase{"srotor_archive",
                                                    "ROT.KV3",
                                                    archive("-SRT-"),
                                                    "That's is a Korvan-encrypted file",
                                                    {ID_ATTR_ARCHIVE, ID_ALG_SROTOR}}),
                         [](const ::testing::TestParamInfo<InfoCase>& i) {
                             // The name becomes part of the test's name, so each what must be
                             // unique and made of letters, digits and underscores.
                             return std::string(i.param.what);
                         });

TEST_F(FileInfoDialog, ReadOnlyHiddenFileAndItsDate) {
    auto host = drives->drive('C') / "DATA" / ".secret";
    fixture::Drives::write(host, "psst");
    // Years count from 1900 and months from 0, so 94, 2 and 7 mean 7 March 1994. Noon, and leaving
    // daylight saving to mktime, keep the day from slipping across midnight.
    struct tm t = {};
    t.tm_year = 94;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    struct utimbuf times = {std::mktime(&t), std::mktime(&t)};
    ASSERT_EQ(utime(host.c_str(), &times), 0);
    // The mode is changed last, after the content and the time are set. The missing write
    // permission appears as read-only, and the leading dot of the host name as hidden.
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    Shown s = open("C:\\DATA\\.SECRET");
    EXPECT_EQ(s.date, "03/07/1994");
    EXPECT_EQ(s.checked, (std::vector<int>{ID_ATTR_ARCHIVE, ID_ATTR_HIDDEN, ID_ATTR_READONLY}));
    EXPECT_EQ(s.path, "C:\\DATA\\.SECRET");
}

// When the look-up finds nothing, the message text stands in the description field itself, without
// a path after it, and size, date and check boxes stay empty. Compare the directory case below,
// where the look-up succeeds.
TEST_F(FileInfoDialog, MissingFileShowsOnlyItsPathAndText3) {
    Shown s = open("C:\\DATA\\GONE.TXT");
    EXPECT_EQ(s.path, "C:\\DATA\\GONE.TXT");
    EXPECT_EQ(s.description, "Cannot open the file ");
    EXPECT_EQ(s.size, "");
    EXPECT_EQ(s.date, "");
    EXPECT_TRUE(s.checked.empty());
}

TEST_F(FileInfoDialog, LongPathIsShortenedAndAccentsShownInAnsi) {
    // An OEM path: 0x82 is e acute in code page 437.
    std::string dir = "C:\\A VERY LONG DIRECTORY NAME\\WITH ANOTHER LEVEL\\AND ONE MORE\\";
    // The same letter appears in three encodings: C3 A9 in the host's UTF-8 name, 82 in the path
    // passed to the dialog and E9 in the text it shows. The DOS path has 70 characters, well over
    // the 45 allowed, and the file name has to survive the shortening.
    std::string host = "A VERY LONG DIRECTORY NAME/WITH ANOTHER LEVEL/AND ONE MORE/caf\xC3\xA9.txt";
    fixture::Drives::write(drives->drive('C') / host, "x");
    Shown s = open(dir + "CAF\x82.TXT");
    EXPECT_LE(s.path.size(), 45u);
    EXPECT_NE(s.path.find("CAF\xE9.TXT"), std::string::npos) << s.path; // e acute in code page 1252
    EXPECT_EQ(s.size, "1");
}

TEST_F(FileInfoDialog, EntryThatCannotBeOpenedShowsMessage3AndKeepsTheTemplateDescription) {
    // The look-up finds directories too; opening one for reading fails as an unreadable file does.
    std::filesystem::create_directories(drives->drive('C') / "DATA" / "LOCKED.DIR");
    Shown s = open("C:\\DATA\\LOCKED.DIR");
    // The date is filled in because the look-up had already found the entry; the failure comes
    // with the opening that follows. This time the path is in a message box and the description
    // keeps the text of the dialog template.
    EXPECT_FALSE(s.date.empty());
    EXPECT_EQ(s.description, "Description");
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0], "Cannot open the file C:\\DATA\\LOCKED.DIR");
}
