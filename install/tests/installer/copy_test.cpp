// The copy engine through a recording event routine: disk passes, the filter, disk prompts, the
// answers of the error dialog, destination directories, disk paths and free space.
#include "fixture.h"
#include "win/lzexpand.h"

#include <deque>
#include <map>
#include <vector>

// Packs text into SZDD form and writes it to a host path, creating the parent directories first.
// missing is the letter that the trailing '_' of the packed name stands for: with 'E',
// KORVAN30.EX_ is installed as KORVAN30.EXE. A failed ASSERT_TRUE leaves only this helper, so the
// calling test goes on without the file.
void InstallerTest::write_compressed(const std::string& host, const std::string& text, char missing) {
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(kv::szdd::compress(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), missing, packed));
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), (std::streamsize)packed.size());
}

namespace {

// One call of the event routine. The text is copied, because the engine's buffer can be rewritten
// after the call.
struct Event {
    int code, value;
    std::string text;
};

// Records every event and answers from per-code queues (default: go on, no dialog shown).
struct Recorder {
    std::vector<Event> log;
    // Answers are taken from the front, one for each event of that code, and clearing the log does
    // not clear them. EV_FILTER never reads its queue.
    std::map<int, std::deque<int>> answers;
    std::map<int, std::deque<std::string>> diskPaths; // what the user confirms in a disk prompt
};
// The event routine is a plain function without a context argument, so it reaches the current
// test's recorder through this pointer.
Recorder* g_rec;

int recordingEvent(int code, int value, LPSTR text) {
    // Logged before anything is answered, so a disk event keeps the directory the engine offered
    // and not the one written over it below. A null text is logged as an empty string.
    g_rec->log.push_back({code, value, text ? text : ""});
    auto& q = g_rec->answers[code];
    // The filter decision is left to the installer's own routine, so the tests see which entries
    // it really drops.
    if (code == EV_FILTER) return copyEvent(code, value, text);
    // Plays the user typing a path: the engine's buffer is overwritten in place, and lstrcpyn
    // counts the terminator in its size. The return value still comes from the answer queue, so a
    // test queues 2 (confirmed) along with the path.
    if (code == EV_DISK && !g_rec->diskPaths[code].empty()) {
        lstrcpyn(text, g_rec->diskPaths[code].front().c_str(), PATH_MAX_SHORT + 1);
        g_rec->diskPaths[code].pop_front();
    }
    if (!q.empty()) {
        int a = q.front();
        q.pop_front();
        return a;
    }
    // With nothing queued, an error is answered with 0 (Abort) and a disk prompt with 1
    // (cancelled). A file that is unexpectedly missing therefore ends the copy with an error code
    // instead of asking again and again.
    switch (code) {
    case EV_ERROR: return 0;
    case EV_DISK: return 1;
    default: return 1;
    }
}

// The files of the entries copied, in order: the text of each "before" file event.
std::vector<std::string> copied(const Recorder& r) {
    std::vector<std::string> out;
    for (const Event& e : r.log)
        if (e.code == EV_FILE && e.value == 0) out.push_back(e.text);
    return out;
}

// Sets the scene for the copy tests: the install directory is C:\KORVAN, which exists, and the
// source is A:\. The members a and c are the host directories behind those two drives. GoogleTest
// builds a new fixture for each test, so log and queues start empty.
class CopyEngine : public InstallerTest {
  protected:
    Recorder rec;
    void SetUp() override {
        InstallerTest::SetUp();
        // Must be set before the first copy, since recordingEvent uses the pointer unchecked.
        g_rec = &rec;
        set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
        set_dir(g_sourceDir, sizeof g_sourceDir, "A:\\");
        fs::create_directories(c + "/KORVAN");
    }
    int copy(const char* source, const char* dest) { return qpCopy(source, dest, recordingEvent); }
    std::vector<int> codes() const {
        std::vector<int> v;
        for (auto& e : rec.log) v.push_back(e.code);
        return v;
    }
};

// The list starts with a disk 2 entry, yet the first pass takes 1:A.TXT and the unprefixed D.TXT,
// and only then come B.TXT and C.TXT in the order of the script. "#Files" names the section
// holding the list, and "0:" stands for the install directory.
TEST_F(CopyEngine, DiskPassesTakeDiskOneFirstThenTheOthersInScriptOrder) {
    script("[Disketten]\n1=.\\DISK1\n2=.\\DISK2\n[Files]\n2:B.TXT\n1:A.TXT\n2:C.TXT\nD.TXT\n");
    // D.TXT has no disk prefix: disk 1's pass, at the path as written (the current directory A:\).
    for (const char* f : {"DISK2/B.TXT", "DISK1/A.TXT", "DISK2/C.TXT", "D.TXT"}) write(a + "/" + f, f);
    EXPECT_EQ(copy("#Files", "0:"), 0);
    EXPECT_EQ(copied(rec), (std::vector<std::string>{"1:A.TXT", "D.TXT", "2:B.TXT", "2:C.TXT"}));
    for (const char* f : {"B.TXT", "A.TXT", "C.TXT", "D.TXT"}) EXPECT_TRUE(fs::exists(c + "/KORVAN/" + f)) << f;
    EXPECT_EQ(rec.log.front().code, EV_BEGIN);
    EXPECT_EQ(rec.log.back().code, EV_END);
}

// An entry without a disk prefix is copied from its path as written (the current directory here),
// not from disk 1's directory; when it is missing, disk 1 is asked for at that directory.
TEST_F(CopyEngine, EntryWithoutDiskPrefixIsItsPathAsWritten) {
    script("[Disketten]\n1=.\\DISK1\n[Files]\nREADME.TXT\nSUB\\NOTE.TXT\nMISSING.TXT\n");
    write(a + "/README.TXT", "as written");
    // The decoys have the same names but other contents, so the text that arrives tells which of
    // the two directories was read.
    write(a + "/DISK1/README.TXT", "decoy");
    write(a + "/SUB/NOTE.TXT", "note");
    write(a + "/DISK1/SUB/NOTE.TXT", "decoy");
    // The unqueued disk prompt counts as cancelled, which leads to the error event answered here;
    // 1 lets the copy finish with 0.
    rec.answers[EV_ERROR] = {1}; // Ignore the missing one
    EXPECT_EQ(copy("#Files", "0:"), 0);
    EXPECT_EQ(read(c + "/KORVAN/README.TXT"), "as written");
    EXPECT_EQ(read(c + "/KORVAN/NOTE.TXT"), "note");
    auto disk = std::find_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_DISK; });
    ASSERT_NE(disk, rec.log.end());
    // The event carries the disk's key as a character, '1', not the number 1.
    EXPECT_EQ(disk->value, '1');
    EXPECT_EQ(disk->text, "A:\\") << "the current directory, where MISSING.TXT was looked for";
}

// The script lists the disks as 0, b, 2, A and they are copied as 2, A, b, 0: digits before
// letters, and disk 0 at the very end.
TEST_F(CopyEngine, PassOrderOverDigitsLettersAndDiskZero) {
    script("[Disketten]\n1=A:\\D1\n2=A:\\D2\nb=A:\\DB\nA=A:\\DA\n[Files]\n0:Z.TXT\nb:B.TXT\n2:T.TXT\nA:A.TXT\n");
    // Disk 0 is the install directory, so here it is a source. That is why this test copies to
    // C:\OUT; with "0:" as destination Z.TXT would be copied onto itself.
    write(c + "/KORVAN/Z.TXT", "z");
    for (const char* f : {"DB/B.TXT", "D2/T.TXT", "DA/A.TXT"}) write(a + "/" + f, f);
    fs::create_directories(c + "/OUT");
    EXPECT_EQ(copy("#Files", "C:\\OUT"), 0);
    EXPECT_EQ(copied(rec), (std::vector<std::string>{"2:T.TXT", "A:A.TXT", "b:B.TXT", "0:Z.TXT"}));
}

TEST_F(CopyEngine, FilteredEntriesAreCountedButNeverCopied) {
    script("[Disketten]\n1=.\n[Install]\n#Files,0:\n[Files]\n1:*README.TXT\n1:A.TXT\n");
    write(a + "/README.TXT", "r");
    write(a + "/A.TXT", "a");
    // The bar is a control of the progress dialog, so the dialog has to be open before the copy,
    // and the bar has to be read before progressClose.
    ASSERT_TRUE(progressOpen(nullptr));
    // copySection takes each line of the section as a source field and a destination field. It
    // returns 1 for success, whereas qpCopy returns 0.
    EXPECT_EQ(copySection("Install"), 1);
    // In the bar's window words, offset 0 holds the range and offset 2 the position.
    HWND bar = GetDlgItem(progressWindow(), 401);
    EXPECT_EQ(GetWindowWord(bar, 0), 2) << "the range counts the filtered entry";
    EXPECT_EQ(GetWindowWord(bar, 2), 1) << "only the copied entry moves the bar";
    EXPECT_FALSE(fs::exists(c + "/KORVAN/README.TXT"));
    EXPECT_TRUE(fs::exists(c + "/KORVAN/A.TXT"));
    progressClose();
}

TEST_F(CopyEngine, CompressedFileArrivesUnderItsExpandedName) {
    script("[Disketten]\n1=.\n[Files]\n1:KORVAN30.EX_\n");
    write_compressed(a + "/KORVAN30.EX_", "#!/bin/sh\necho korvan\n", 'E');
    EXPECT_EQ(copy("#Files", "0:"), 0);
    EXPECT_EQ(read(c + "/KORVAN/KORVAN30.EXE"), "#!/bin/sh\necho korvan\n");
    EXPECT_FALSE(fs::exists(c + "/KORVAN/KORVAN30.EX_"));
    // write_compressed sets no execute permission on the packed file, so the bit must come from
    // the installation.
    EXPECT_TRUE((fs::status(c + "/KORVAN/KORVAN30.EXE").permissions() & fs::perms::owner_exec) != fs::perms::none)
        << "a program stays runnable";
}

TEST_F(CopyEngine, SubdirectoryOfTheInstallDirectoryIsCreatedOneLevel) {
    script("[Disketten]\n1=.\n[Files]\n1:A.TXT\n");
    write(a + "/A.TXT", "a");
    EXPECT_EQ(copy("#Files", "0:BIN"), 0);
    EXPECT_EQ(read(c + "/KORVAN/BIN/A.TXT"), "a");
}

// Only the last level of a destination is created. With C:\A missing as well, nothing is made, and
// the error comes before any EV_BEGIN. The end event is still sent and carries the same code that
// qpCopy returns.
TEST_F(CopyEngine, TwoMissingLevelsFailWithPathNotFound) {
    script("[Disketten]\n1=.\n[Files]\n1:A.TXT\n");
    write(a + "/A.TXT", "a");
    set_dir(g_installDir, sizeof g_installDir, "C:\\A\\B");
    EXPECT_EQ(copy("#Files", "0:"), 3);
    ASSERT_EQ(codes(), (std::vector<int>{EV_ERROR, EV_END}));
    EXPECT_EQ(rec.log[0].value, 3);
    EXPECT_EQ(rec.log[0].text, "C:\\A\\B");
    EXPECT_EQ(rec.log[1].value, 3);
    EXPECT_FALSE(fs::exists(c + "/A"));
}

TEST_F(CopyEngine, EmptyFieldsCopyNothingAndSucceed) {
    // The comma with nothing after it gives an empty destination field, the same case as the
    // direct call with "" below.
    script("[Disketten]\n1=.\n[Install]\n1:A.TXT,\n[Files]\n1:A.TXT\n");
    write(a + "/A.TXT", "a");
    EXPECT_EQ(copy("1:A.TXT", ""), 0);
    EXPECT_EQ(copy("", "0:"), 0);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(copySection("Install"), 1);
    EXPECT_FALSE(fs::exists(c + "/KORVAN/A.TXT"));
}

TEST_F(CopyEngine, MissingListSendsOnlyTheEndEvent) {
    // [Files] has a header but no lines, which scriptFindSection reports just like a missing
    // section. Unlike an empty field, which sends no event at all, this still sends EV_END.
    script("[Files]\n[Other]\nx=1\n");
    EXPECT_EQ(copy("#Files", "0:"), 0);
    ASSERT_EQ(codes(), (std::vector<int>{EV_END}));
    EXPECT_EQ(copySection("Install"), 0) << "no copy section";
}

TEST_F(CopyEngine, DiskPromptAnswerSetsWhereTheDiskIs) {
    script("[Disketten]\n2=.\\DISK2,\"Disk 2\"\n[Files]\n2:B.TXT\n2:C.TXT\n");
    write(a + "/ELSEWHERE/B.TXT", "b");
    write(a + "/ELSEWHERE/C.TXT", "c");
    // A second answer and path are queued so that an unwanted second prompt would succeed too; the
    // count of EV_DISK events is what shows that it never came.
    rec.answers[EV_DISK] = {2, 2};
    // Only the path buffer is rewritten and g_sourceDir stays A:\, so C.TXT is found through the
    // path the engine keeps for the disk.
    rec.diskPaths[EV_DISK] = {"A:\\ELSEWHERE", "A:\\ELSEWHERE"};
    // The disk prompt's dialog sets the source directory; the recorder does what it does.
    EXPECT_EQ(copy("#Files", "0:"), 0);
    ASSERT_GE(rec.log.size(), 3u);
    auto disk = std::find_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_DISK; });
    ASSERT_NE(disk, rec.log.end());
    EXPECT_EQ(disk->value, '2');
    EXPECT_EQ(disk->text, "A:\\DISK2") << "the directory where the file was looked for";
    EXPECT_EQ(read(c + "/KORVAN/B.TXT"), "b");
    EXPECT_EQ(read(c + "/KORVAN/C.TXT"), "c");
    EXPECT_EQ(std::count_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_DISK; }), 1)
        << "C.TXT is looked for where B.TXT was confirmed, also without the dialog";
}

TEST_F(CopyEngine, CancelledDiskPromptThenAbortEndsWithNotFound) {
    script("[Disketten]\n1=.\n[Files]\n1:A.TXT\n1:B.TXT\n");
    // B.TXT is present and could be copied, so its absence from the destination shows that Abort
    // stops the list and not just the one file.
    write(a + "/B.TXT", "b");
    rec.answers[EV_DISK] = {1};
    rec.answers[EV_ERROR] = {0};
    EXPECT_EQ(copy("#Files", "0:"), 2);
    // The full order for a missing file: the filter is asked first, then the file is announced,
    // then the disk is prompted for, and only a cancelled prompt leads to the error.
    EXPECT_EQ(codes(), (std::vector<int>{EV_BEGIN, EV_FILTER, EV_FILE, EV_DISK, EV_ERROR, EV_END}));
    EXPECT_EQ(rec.log[4].value, 2);
    EXPECT_EQ(rec.log[4].text, "A:\\A.TXT");
    EXPECT_FALSE(fs::exists(c + "/KORVAN/B.TXT")) << "Abort ends the whole copy";
}

TEST_F(CopyEngine, IgnoreSkipsTheFileAndTheBarStillMoves) {
    script("[Disketten]\n1=.\n[Files]\n1:A.EX_\n1:B.TXT\n");
    // The length 18 is given because the data holds zero bytes, where a plain C string would end.
    // The literal is split after \x33 and \xff because the A and a that follow would otherwise be
    // read as further hex digits.
    write(a + "/A.EX_", std::string("SZDD\x88\xf0\x27\x33" "A" "E\x10\0\0\0\xff" "abc", 18)); // damaged
    write(a + "/B.TXT", "b");
    rec.answers[EV_ERROR] = {1};
    EXPECT_EQ(copy("#Files", "0:"), 0);
    auto err = std::find_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_ERROR; });
    ASSERT_NE(err, rec.log.end());
    EXPECT_EQ(err->value, 31) << "a failed installation of the file";
    // The "after" event is sent for the ignored file as well, so two files give two of them and
    // the bar can reach its end.
    EXPECT_EQ(std::count_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_FILE && e.value == 100; }), 2);
    EXPECT_FALSE(fs::exists(c + "/KORVAN/A.EXE"));
    EXPECT_TRUE(fs::exists(c + "/KORVAN/B.TXT"));
    for (auto& e : fs::directory_iterator(c + "/KORVAN"))
        EXPECT_EQ(e.path().filename().string().find("~VIF"), std::string::npos) << "no temporary copy left";
}

std::string g_appearing; // a file the user puts in place before answering Retry

// Creates the file as soon as the error is reported, before the queued answer goes back, so the
// engine finds it when it tries again. Everything else passes to recordingEvent.
int appearOnError(int code, int value, LPSTR text) {
    if (code == EV_ERROR) {
        fs::create_directories(fs::path(g_appearing).parent_path());
        std::ofstream(g_appearing) << "now";
    }
    return recordingEvent(code, value, text);
}

TEST_F(CopyEngine, RetryCopiesOnceTheFileIsThere) {
    script("[Disketten]\n1=.\n[Files]\n1:A.TXT\n");
    g_appearing = a + "/A.TXT";
    rec.answers[EV_DISK] = {1};
    // In the error event 0 is Abort, 1 Ignore and 2 Retry.
    rec.answers[EV_ERROR] = {2};
    // Called directly because copy() is tied to recordingEvent.
    EXPECT_EQ(qpCopy("#Files", "0:", appearOnError), 0);
    EXPECT_EQ(read(c + "/KORVAN/A.TXT"), "now");
}

TEST_F(CopyEngine, QuitRequestBeforeAndAfterAFile) {
    script("[Disketten]\n1=.\n[Files]\n1:A.TXT\n1:B.TXT\n");
    write(a + "/A.TXT", "a");
    write(a + "/B.TXT", "b");
    // A 0 to the event before A.TXT: nothing is copied and the result is 18.
    rec.answers[EV_FILE] = {0};
    EXPECT_EQ(copy("#Files", "0:"), 18);
    EXPECT_FALSE(fs::exists(c + "/KORVAN/A.TXT"));
    rec.log.clear();
    // The 1 lets A.TXT be copied and the 0 answers the event after it. The finished file stays,
    // B.TXT is not begun, and the result is 1, not 18.
    rec.answers[EV_FILE] = {1, 0};
    EXPECT_EQ(copy("#Files", "0:"), 1);
    EXPECT_TRUE(fs::exists(c + "/KORVAN/A.TXT"));
    EXPECT_FALSE(fs::exists(c + "/KORVAN/B.TXT"));
    EXPECT_EQ(rec.log.back().code, EV_END);
    EXPECT_EQ(rec.log.back().value, 1);
}

TEST_F(CopyEngine, OverlongDiskPathIsRefusedNotCut) {
    // A source directory near the DOS limit of 259 characters: its disk path and file go past it.
    std::string levels, hostLevels;
    // Each round adds 10 characters, so the source directory has 2 + 250 = 252. With \DISK1 it has
    // 258, which still fits; \A.TXT makes it 264, past the limit of 259.
    for (int i = 0; i < 25; i++) {
        levels += "\\DDDDDDDDD";
        hostLevels += "/DDDDDDDDD";
    }
    set_dir(g_sourceDir, sizeof g_sourceDir, ("A:" + levels).c_str());
    script("[Disketten]\n1=.\\DISK1\n[Files]\n1:A.TXT\n");
    // Where a path cut at the limit would lead.
    std::string full = "A:" + levels + "\\DISK1\\A.TXT";
    std::string cut = full.substr(0, 259);
    fs::create_directories(a + hostLevels + "/DISK1");
    write(a + hostLevels + "/DISK1/" + cut.substr(cut.find_last_of('\\') + 1), "cut path would find me");
    rec.answers[EV_ERROR] = {0};
    // The result is 3 (path not found), not the 2 that a missing file at a reachable path gives.
    EXPECT_EQ(copy("#Files", "0:"), 3);
    auto disk = std::find_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_DISK; });
    ASSERT_NE(disk, rec.log.end()) << "the disk prompt is offered for a file it cannot reach";
    auto err = std::find_if(rec.log.begin(), rec.log.end(), [](const Event& e) { return e.code == EV_ERROR; });
    ASSERT_NE(err, rec.log.end());
    EXPECT_EQ(err->value, 3);
    EXPECT_EQ(err->text, "1:A.TXT") << "the entry is named, not a cut path";
    EXPECT_TRUE(fs::is_empty(c + "/KORVAN"));
}

struct DiskCase {
    // Becomes part of the test's name through the generator at the end of the list, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    const char* sourceDir;
    const char* definition; // value of key 1 in [Disketten]
    const char* expected;
};
class DiskDirectories : public InstallerTest, public ::testing::WithParamInterface<DiskCase> {};

// A relative disk directory is appended to the source directory unless the source already holds it
// as whole path components, ignoring case; then the source is returned as written. So .\DISK1
// leaves A:\DISK1\SETUP alone, but turns A:\DISK10 into A:\DISK10\DISK1. An absolute definition
// replaces the source.
TEST_P(DiskDirectories, ResolveAgainstTheSourceDirectory) {
    const DiskCase& k = GetParam();
    script(std::string("[Disketten]\n1=") + k.definition + "\n");
    set_dir(g_sourceDir, sizeof g_sourceDir, k.sourceDir);
    set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
    // Filled beforehand so that an output left untouched cannot pass for a result.
    char out[DEST_DIR_MAX + 1] = "junk";
    EXPECT_EQ(diskDirectory('1', out, sizeof out), 1);
    EXPECT_STREQ(out, k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskDirectories,
    ::testing::Values(DiskCase{"RelativeFromRoot", "A:\\", ".\\DISK1", "A:\\DISK1"},
                      DiskCase{"RelativeFromTheDiskItself", "A:\\DISK1", ".\\DISK1", "A:\\DISK1"},
                      DiskCase{"CaseIgnored", "A:\\disk1", ".\\DISK1", "A:\\disk1"},
                      DiskCase{"DotIsTheSourceDirectory", "A:\\SETUP", ".", "A:\\SETUP"},
                      DiskCase{"EmptyIsTheSourceDirectory", "A:\\SETUP", "", "A:\\SETUP"},
                      DiskCase{"Absolute", "A:\\SETUP", "B:\\DISK", "B:\\DISK"},
                      DiskCase{"WithLabel", "A:\\", ".\\DISK1,\"Disk One\"", "A:\\DISK1"},
                      // The source directory holds the disk's directory only as whole path components.
                      DiskCase{"DiskTenIsNotDiskOne", "A:\\DISK10", ".\\DISK1", "A:\\DISK10\\DISK1"},
                      DiskCase{"NameEndingInTheDiskIsNotIt", "A:\\MYDISK1", ".\\DISK1", "A:\\MYDISK1\\DISK1"},
                      DiskCase{"TrailingSeparatorOnTheDisk", "A:\\DISK1", ".\\DISK1\\", "A:\\DISK1"},
                      DiskCase{"TrailingSeparatorOnTheSource", "A:\\DISK1\\", ".\\DISK1", "A:\\DISK1\\"},
                      DiskCase{"CaseIgnoredInAWholeComponent", "a:\\Disk1", ".\\DISK1", "a:\\Disk1"},
                      DiskCase{"ComponentInsideTheSource", "A:\\DISK1\\SETUP", ".\\DISK1", "A:\\DISK1\\SETUP"},
                      DiskCase{"TwoComponents", "A:\\PROD\\DISK1", ".\\PROD\\DISK1", "A:\\PROD\\DISK1"},
                      DiskCase{"TwoComponentsOfDiskTen", "A:\\PROD\\DISK10", ".\\PROD\\DISK1",
                               "A:\\PROD\\DISK10\\PROD\\DISK1"},
                      DiskCase{"SlashesAsSeparators", "A:\\DISK1", "./DISK1/", "A:\\DISK1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The character before the colon is looked up as a disk: 0 is the install directory, other keys
// come from [Disketten]. C and 5 have no key in this script, so both texts come back as written,
// which is how a real drive path passes through.
TEST_F(InstallerTest, ExpandDiskPathKeepsDrivesAndUndefinedDisks) {
    script("[Disketten]\n1=A:\\D1\n");
    set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"1:FILE.EX_", "A:\\D1\\FILE.EX_"}, {"0:", "C:\\KORVAN"}, {"0:BIN", "C:\\KORVAN\\BIN"},
                 {"C:\\TOOLS", "C:\\TOOLS"}, {"5:X", "5:X"}, {"PLAIN", "PLAIN"}};
    for (auto& k : cases) {
        char out[DEST_DIR_MAX + 1];
        EXPECT_EQ(expandDiskPath(k.in, out, sizeof out), 1);
        EXPECT_STREQ(out, k.out) << k.in;
    }
    // A:\D1\FILE.EX_ needs 14 characters and a terminator, and this buffer holds 8 bytes. The
    // output is emptied, not cut, unlike the script lookups.
    char small[8];
    expandDiskPath("1:FILE.EX_", small, sizeof small);
    EXPECT_STREQ(small, "") << "a path that does not fit is refused";
}

TEST_F(InstallerTest, FreeSpace) {
    set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
    script("[Daten]\nDir=C:\\KORVAN\n");
    EXPECT_EQ(checkFreeSpace(), 1) << "[Platz] missing: any drive suffices";
    // The script still has no [Platz] here, so the drive itself is checked even when no amount of
    // space is asked for.
    set_dir(g_installDir, sizeof g_installDir, "\\KORVAN");
    EXPECT_EQ(checkFreeSpace(), 0) << "no drive letter never suffices";
    set_dir(g_installDir, sizeof g_installDir, "Q:\\KORVAN");
    EXPECT_EQ(checkFreeSpace(), 0) << "an unmapped drive";
    set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
    script("[Platz]\nmin=1000\n");
    EXPECT_EQ(checkFreeSpace(), 1);
    script("[Platz]\nmin=\n");
    EXPECT_EQ(checkFreeSpace(), 1) << "an empty requirement is none";
}

struct ErrorCase {
    int code;
    const char* text;
};
class ErrorTexts : public InstallerTest, public ::testing::WithParamInterface<ErrorCase> {};

// reportCopyError does not return until its dialog is answered, so the scripted user is set up
// first: it reads control 4001 while the dialog is open and then presses button 5. The control
// shows the message, a newline and the path.
TEST_P(ErrorTexts, ErrorDialogShowsTheTextAndThePath) {
    std::string shown;
    kv::scripted::Script s;
    s.when("Error while copying").call([&](HWND dlg) {
        char buf[512];
        GetDlgItemText(dlg, 4001, buf, sizeof buf);
        shown = buf;
    }).answer(5);
    kv::scripted::User user(s);
    EXPECT_EQ(reportCopyError(GetParam().code, "A:\\X.EX_"), 1) << "Ignore";
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(shown, std::string(GetParam().text) + "\nA:\\X.EX_");
}

// 32 and 80 share the network text, while 31 and 19 have no text of their own and show their
// number.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorTexts,
                         ::testing::Values(ErrorCase{2, "File not found; unable to copy file"},
                                           ErrorCase{3, "Path not found; unable to copy file"},
                                           ErrorCase{5, "Access denied; unable to copy file"},
                                           ErrorCase{31, "DOS Error #31"}, ErrorCase{19, "DOS Error #19"},
                                           ErrorCase{32, "Network error; unable to copy file"},
                                           ErrorCase{80, "Network error; unable to copy file"}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// Buttons 3, 4 and 5 are the Windows IDs for Abort, Retry and Ignore. They map to 0, 2 and 1, the
// values the copy tests queue for EV_ERROR, so a change here has to be made there too.
TEST_F(InstallerTest, ErrorDialogAnswers) {
    for (auto [button, answer] : {std::pair{3, 0}, std::pair{4, 2}, std::pair{5, 1}}) {
        kv::scripted::Script s;
        s.when("Error while copying").answer(button);
        kv::scripted::User user(s);
        EXPECT_EQ(reportCopyError(2, "A:\\X"), answer) << "button " << button;
        EXPECT_TRUE(user.finished()) << user.report();
    }
}

} // namespace
