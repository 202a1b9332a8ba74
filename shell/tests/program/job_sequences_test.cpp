// Encrypting, decrypting and wiping as a person does it, through every dialog of the sequences.
#include "program_fixture.h"
#include "engine/archive_header.h"
#include "engine/job.h"
#include "engine/job_state.h"
#include "engine/messages.h"
#include "engine/presenter.h"
#include "engine/salvage.h"
#include "display/display.h"
#include "resources/korvan30_ids.h"
#include "selection/selection_list.h"
#include "shell/status_dialog.h"
#include "shell/job_sequences.h"
#include "shell/main_window.h"
#include "win/dos.h"
#include "win/keys.h"
#include "win/kernel.h"
#include "win/user.h"
#include <filesystem>
#include <random>

using kv::scripted::Script;

namespace {

// Drives the program through scripted dialogs and checks the files, archives and panel fields it
// leaves behind. A test lays out files on the C: and D: test drives through c() and d(), queues
// the user's steps in a Script, and hands both the command line and the script to run(). Nothing
// queued happens before run(), so lambdas in the steps capture the test's locals by reference and
// fill them while the program runs. Tests assert finished first, because captured values and
// output files mean little after a script that stopped halfway. Where a second program session
// matters, new_process() stands between two runs.
const char TITLE[] = "Korvan for Windows";
// Indexed by the same algorithm number as RADIO, so the two arrays must keep the same order.
const char* const TAGS[4] = {"-SRT-", "-DES-", "-DE2-", "-DE3-"};
const int RADIO[4] = {ID_ALG_SROTOR, ID_ALG_DES1, ID_ALG_DES2, ID_ALG_DES3};

// The fixed seed makes the same bytes on every run, so a failure can be repeated. Different seeds
// give members different contents, which lets a test notice if two were swapped.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(g() & 0xFF);
    return s;
}

// The member names of an archive, through the engine's listing.
std::vector<std::string> members(const std::string& dos_archive) {
    // The callback below captures nothing, so it reaches the vector through this static pointer.
    // It points at a local of the current call, so the function must not be entered again while a
    // listing runs.
    static std::vector<std::string>* out;
    std::vector<std::string> names;
    out = &names;
    // The presenter is global. It is saved whole and put back before returning; otherwise a later
    // listing would push into a vector that no longer exists.
    Presenter saved = g_presenter;
    g_presenter.list_line = [](const char* line) {
        std::string l = line;
        // Keeps the text before the first blank, so a name that itself contains a blank comes back
        // cut. A line without a blank is kept whole, since find then returns npos.
        out->push_back(l.substr(0, l.find(' ')));
    };
    JobRequest request;
    // lstrcpyn writes at most the buffer size including the closing zero, so a path too long for
    // the request is cut, not written past its end.
    lstrcpyn(request.archive_path, dos_archive.c_str(), sizeof request.archive_path);
    run_archive_job('L', request);
    g_presenter = saved;
    return names;
}

// Starts where the caller has just clicked Encrypt with an output name typed. It has no step for
// the Warning about an existing archive, so tests that expect that question spell out their steps
// instead. The algorithm is an index into RADIO, and the password goes into both fields.
void encrypt_steps(Script& s, int algorithm, const std::string& password) {
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Encryption Password")
        .click(RADIO[algorithm])
        .type(ID_PASSWORD, password)
        .type(ID_CONFIRMATION, password)
        .click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
}

} // namespace

// The parameter is the algorithm number, 0 to 3, that indexes TAGS and RADIO.
class EachAlgorithm : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(EachAlgorithm, EncryptsASingleFileAndDecryptsItBack) {
    const int alg = GetParam();
    // The lengths are 20000, 20007, 20014 and 20021 bytes. Only the first is a multiple of the
    // 8-byte DES block, so the DES cases also cover a partly filled last block.
    const std::string original = random_bytes(20000 + 7 * alg, 11u + alg);
    write_file(c("DATA/REPORT.TXT"), original);
    std::filesystem::create_directories(c("RESTORE"));
    std::string after_encrypt_input, after_decrypt_input;
    // Starts at the opposite of the expected value, so the check fails if the step that sets it
    // never ran.
    bool after_encrypt_original = false;
    Script s;
    s.when(TITLE).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    encrypt_steps(s, alg, "open sesame");
    s.when(TITLE)
        .call([&](HWND w) {
            after_encrypt_input = control_text(w, ID_NAME_FIELD);
            after_encrypt_original = control_checked(w, ID_STATUS_ORIGINAL);
        })
        .double_click_text(ID_DIR_LIST, "[-d-]")
        .click_line(ID_FILE_LIST, 0)
        .click(CM_DECRYPT);
    s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    s.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[-c-]") // C:'s own current directory, C:\DATA
        .double_click_text(ID_DIR_LIST, "[..]")
        .double_click_text(ID_DIR_LIST, "[RESTORE]")
        .answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, "open sesame").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).call([&](HWND w) { after_decrypt_input = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    // The file named on the command line becomes the input field, which is why the script types
    // only an output name before it clicks Encrypt.
    run("C:\\DATA\\REPORT.TXT", s);
    ASSERT_TRUE(finished) << report;
    ASSERT_TRUE(exists(d("OUT.KV3")));
    std::string archive = read_file(d("OUT.KV3"));
    // The algorithm tag is the five characters from offset 2 of the first member's header.
    EXPECT_EQ(archive.substr(2, 5), TAGS[alg]);
    EXPECT_EQ(after_encrypt_input, "*.*"); // a single-file job resets the panel
    EXPECT_TRUE(after_encrypt_original);
    EXPECT_EQ(after_decrypt_input, "*.*");
    ASSERT_TRUE(exists(c("RESTORE/REPORT.TXT")));
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of random bytes.
    EXPECT_TRUE(read_file(c("RESTORE/REPORT.TXT")) == original);
    EXPECT_EQ(read_file(c("DATA/REPORT.TXT")), original);
}
// Looks the name up by the parameter's value, not its position. The Buttons suite below passes 0,
// 1 and 3, so its third case is rightly called DesIII, where the position 2 would have given
// DesII.
std::string algorithm_name(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SRotor", "DesI", "DesII", "DesIII"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Algorithms, EachAlgorithm, ::testing::Values(0, 1, 2, 3), algorithm_name);

// The decrypt steps from the panel to the end of the job: the archive, the only file on D:, every member
// into C:\RESTORE.
static void decrypt_all_steps(Script& s, const std::string& password, int click_before_decrypt = 0) {
    s.when(TITLE).double_click_text(ID_DIR_LIST, "[-d-]").click_line(ID_FILE_LIST, 0);
    // Zero stands for no extra click. Otherwise the button is pressed after the archive is chosen
    // and before Decrypt, the moment at which it could wrongly change the job's algorithm.
    if (click_before_decrypt) s.when(TITLE).click(click_before_decrypt);
    s.when(TITLE).click(CM_DECRYPT);
    s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    // There is no step up to a parent here, so C:'s current directory must be the one that holds
    // RESTORE, unlike in the single-file test, which starts in C:\DATA.
    s.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[-c-]")
        .double_click_text(ID_DIR_LIST, "[RESTORE]")
        .answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, password).click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
}

// An archive whose members use two algorithms (korvan30 merges with whatever algorithm the Encryption
// Password dialog has) is decrypted in one job, each member with its own algorithm's key.
TEST_F(ProgramTest, MergedDesIAndDesIIIMembersDecryptInOneJob) {
    const std::string a = random_bytes(9000, 21), b = random_bytes(12000, 22);
    write_file(c("A.TXT"), a);
    write_file(c("B.TXT"), b);
    std::filesystem::create_directories(c("RESTORE"));
    std::string status;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    encrypt_steps(s, ALG_DES1, "same password");
    s.when(TITLE).click_line(ID_FILE_LIST, 1).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Warning").answer("Yes");
    s.when("Encryption Password")
        .click(ID_ALG_DES3)
        .type(ID_PASSWORD, "same password")
        .type(ID_CONFIRMATION, "same password")
        .click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    // Decrypted by a later run of the program, which has typed no password before.
    new_process();
    Script later;
    decrypt_all_steps(later, "same password");
    later.when(TITLE).click(CM_EXIT);
    run("", later);
    ASSERT_TRUE(finished) << report;
    std::string archive = read_file(d("OUT.KV3"));
    // Both tags must be present, or the later decryption would not prove that two algorithms were
    // handled in one job.
    ASSERT_NE(archive.find("-DE3-"), std::string::npos);
    ASSERT_NE(archive.find("-DES-"), std::string::npos);
    // A merged file is listed ahead of the older members, so B.TXT comes first although it was
    // added second.
    EXPECT_EQ(members("D:\\OUT.KV3"), (std::vector<std::string>{"B.TXT", "A.TXT"}));
    ASSERT_TRUE(exists(c("RESTORE/A.TXT")));
    ASSERT_TRUE(exists(c("RESTORE/B.TXT")));
    EXPECT_TRUE(read_file(c("RESTORE/A.TXT")) == a) << "the DES I member";
    EXPECT_TRUE(read_file(c("RESTORE/B.TXT")) == b) << "the DES III member";
}

// What kv3 salvage saves from a damaged archive opens and decrypts in korvan30 as any archive does: the
// DeCrypt Files dialog lists the saved member, and it comes back whole.
TEST_F(ProgramTest, SalvagedArchiveOpensAndDecrypts) {
    const std::string a = random_bytes(9000, 31), b = random_bytes(5000, 32);
    write_file(c("A.TXT"), a);
    write_file(c("B.TXT"), b);
    std::filesystem::create_directories(c("RESTORE"));
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    encrypt_steps(s, ALG_DES2, "pw");
    s.when(TITLE).click_line(ID_FILE_LIST, 1).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Warning").answer("Yes");
    // No algorithm button is clicked, so the dialog's present choice applies.
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    // The damage below relies on this order: the header at the start of the archive has to be
    // B.TXT's.
    ASSERT_EQ(members("D:\\OUT.KV3"), (std::vector<std::string>{"B.TXT", "A.TXT"}));

    // B.TXT's data damaged; the salvage keeps A.TXT alone, and the damaged archive goes.
    std::string archive = read_file(d("OUT.KV3"));
    // Byte 0 holds the header's length without its first two bytes, so the member's data begins at
    // 2 + archive[0], and 100 bytes further on is well inside it. The cast matters because a plain
    // char may be signed and a length above 127 would turn negative. Flipping one bit with XOR is
    // sure to change the byte.
    archive[2 + (unsigned char)archive[0] + 100] ^= 0x08;
    write_file(d("OUT.KV3"), archive);
    SalvageResult result;
    ASSERT_EQ(run_salvage_job("D:\\OUT.KV3", "D:\\SAVED.KV3", nullptr, nullptr, &result), 1);
    EXPECT_EQ(result.saved, 1);
    std::filesystem::remove(d("OUT.KV3"));

    new_process();
    std::vector<std::string> listed;
    Script later;
    later.when(TITLE).double_click_text(ID_DIR_LIST, "[-d-]").click_line(ID_FILE_LIST, 0);
    later.when(TITLE).click(CM_DECRYPT);
    // The lines are read before Move All is clicked, while the members still stand in the upper
    // list.
    later.when("DeCrypt Files")
        .call([&](HWND dialog) {
            HWND list = GetDlgItem(dialog, ID_UPPER_LIST);
            int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
            for (int i = 0; i < n; i++) {
                // LB_GETTEXT is told no buffer size, so this array has to be large enough for the
                // longest line the dialog can show.
                char line[400] = "";
                SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)line);
                listed.push_back(line);
            }
        })
        .click(ID_MOVE_ALL)
        .answer(IDOK);
    later.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[-c-]")
        .double_click_text(ID_DIR_LIST, "[RESTORE]")
        .answer(IDOK);
    later.when("Password for Decryption").type(ID_PASSWORD, "pw").click(IDOK);
    later.when("Status Information").wait().answer(IDOK);
    later.when(TITLE).click(CM_EXIT);
    run("", later);
    ASSERT_TRUE(finished) << report;
    // Must stop the test on a wrong count, because the next line reads listed[0].
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].substr(0, 5), "A.TXT");
    EXPECT_TRUE(read_file(c("RESTORE/A.TXT")) == a);
    EXPECT_FALSE(exists(c("RESTORE/B.TXT")));
}

// The algorithm buttons of the panel choose the algorithm of a new archive; an existing archive's
// members are decrypted with their own algorithm whatever button was clicked last.
class ClickedBeforeDecrypt : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClickedBeforeDecrypt, DesIIArchiveStillDecrypts) {
    const std::string original = random_bytes(15000, 31);
    write_file(c("PLAIN.TXT"), original);
    std::filesystem::create_directories(c("RESTORE"));
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    encrypt_steps(s, ALG_DES2, "sixteen or more characters");
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    new_process();
    Script later;
    // The extra click picks an algorithm other than the archive's own. A job that took its key
    // from the button would fail to restore the file.
    decrypt_all_steps(later, "sixteen or more characters", RADIO[GetParam()]);
    later.when(TITLE).click(CM_EXIT);
    run("", later);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(read_file(d("OUT.KV3")).substr(2, 5), "-DE2-");
    ASSERT_TRUE(exists(c("RESTORE/PLAIN.TXT")));
    EXPECT_TRUE(read_file(c("RESTORE/PLAIN.TXT")) == original);
}
// The value 2 is left out because it is the DES II button, the algorithm the archive already has.
INSTANTIATE_TEST_SUITE_P(Buttons, ClickedBeforeDecrypt, ::testing::Values(0, 1, 3), algorithm_name);

// With PBO on, an existing archive as output asks with message 126 and "&Yes" merges the new file in.
TEST_F(ProgramTest, ExistingArchiveAsksAndMerges) {
    write_file(d("OLD.TXT"), "old member");
    // OLD.TXT is named without a path, so D: and its root must be current while the archive is
    // made; the member is then stored under its bare name. Drives count from 1 for A:, so 4 is D:.
    // The switch back to 3 puts the program's start on C:, where NEW.TXT is.
    _chdir("D:\\");
    _chdrive(4);
    make_archive("D:\\OUT.KV3", {"OLD.TXT"}, ALG_DES1, "pw");
    _chdrive(3);
    write_file(c("NEW.TXT"), "new member");
    std::string question;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    // The text is copied while the question is still open, before the answer lets the program go
    // on and perhaps set another message.
    s.when("Warning").call([&](HWND) { question = g_message; }).answer("Yes");
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(question, "D:\\OUT.KV3 is an encrypted file. All selected files will be appended except files which "
                        "already exist and old files will be replaced by new files !");
    auto names = members("D:\\OUT.KV3");
    EXPECT_EQ(names, (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
}

// With PBO off the existing archive is replaced without a question.
TEST_F(ProgramTest, WithoutPboAnExistingArchiveIsReplaced) {
    write_ini("[KORVAN30]\nPBO=0\n");
    write_file(d("OLD.TXT"), "old member");
    _chdrive(4);
    _chdir("D:\\");
    make_archive("D:\\OUT.KV3", {"OLD.TXT"}, ALG_DES1, "pw");
    _chdrive(3);
    write_file(c("NEW.TXT"), "new member");
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    // These steps contain no answer to a Warning, so they fit only if the program replaces the
    // archive without asking.
    encrypt_steps(s, ALG_DES1, "pw");
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    // OLD.TXT missing from the list is what tells a replacement from a merge.
    EXPECT_EQ(members("D:\\OUT.KV3"), (std::vector<std::string>{"NEW.TXT"}));
}

TEST_F(ProgramTest, WipesASingleFileAfterTheQuestion) {
    write_file(c("GONE.TXT"), random_bytes(5000, 3));
    write_file(c("KEEP.TXT"), "stays");
    std::string question, input_after;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).click(CM_WIPE);
    s.when("Warning").call([&](HWND) { question = g_message; }).answer("Yes");
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).call([&](HWND w) { input_after = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(question, "GONE.TXT is irreversibly lost after this operation ! Proceed even so ?");
    EXPECT_FALSE(exists(c("GONE.TXT")));
    EXPECT_TRUE(exists(c("KEEP.TXT")));
    // A default-constructed iterator marks the end, so the two are equal only for an empty
    // directory. False therefore means that something, at least KEEP.TXT, is still on C:.
    EXPECT_EQ(std::filesystem::directory_iterator(c()) == std::filesystem::directory_iterator(), false);
    EXPECT_EQ(input_after, "*.*");
}

TEST_F(ProgramTest, EncryptingAnEmptyFileDoesNothing) {
    write_file(c("EMPTY.TXT"), "");
    Script s;
    // Exit follows Encrypt directly: an empty input ends the sequence before its first dialog.
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    // C: is checked because no directory dialog was answered, so a wrongly written archive would
    // not have been sent to D:.
    EXPECT_FALSE(exists(c("OUT.KV3")));
}

// The field checks of the encrypt sequence.
struct CheckCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* input;
    const char* output;
    const char* message;
};
class EncryptChecks : public ProgramTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(EncryptChecks, StopWithTheirMessage) {
    // The file exists so that the case without an output name fails for that reason alone, while
    // B.TXT in the last case is really missing.
    write_file(c("A.TXT"), "a");
    const CheckCase& k = GetParam();
    std::string message;
    Script s;
    // The menu's command: the panel's button is enabled only for a plain input file.
    s.when(TITLE).type(ID_NAME_FIELD, k.input).type(ID_OUTPUT_FIELD, k.output).call([](HWND w) {
        // Posted, not sent: the command opens a message dialog, and SendMessage would not return
        // until that dialog was closed, which a later step of the script has to do.
        PostMessage(w, WM_COMMAND, CM_ENCRYPT, 0);
    });
    s.when("Information").call([&](HWND) { message = g_message; }).answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(message, k.message);
}
// Each case breaks one field and leaves the other usable, so the message shown belongs to that one
// check.
INSTANTIATE_TEST_SUITE_P(
    Fields, EncryptChecks,
    ::testing::Values(
        CheckCase{"Joker", "*.TXT", "OUT",
                  "Joker not allowed here. Use the 'Select Files' dialog to select several files !"},
        CheckCase{"NoInput", "", "OUT", "Input file not specified !"},
        CheckCase{"NoOutput", "A.TXT", "", "Output file not specified !"},
        CheckCase{"Missing", "B.TXT", "OUT", "Cannot open the file B.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence that stops before its job leaves the panel as it was and writes nothing.
struct CancelCase {
    const char* name;
    int command;         // the sequence
    const char* dialog;  // where the user cancels
    const char* button;  // with this button
};
class CancelAt : public ProgramTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelAt, LeavesThePanelAsItWas) {
    const CancelCase& k = GetParam();
    write_file(c("DATA/PLAIN.TXT"), "plain text");
    write_file(c("DATA/MEMBER.TXT"), "member");
    // Makes C:\DATA the starting directory, which the test later expects to find current again.
    _chdir("C:\\DATA");
    make_archive("C:\\DATA\\ARCH.KV3", {"MEMBER.TXT"}, ALG_DES3, "pw");
    // The member is removed so that the file list has just the two known lines and a decrypted
    // copy could not be mistaken for the source.
    std::filesystem::remove(c("DATA/MEMBER.TXT"));
    std::string before_input, after_input, before_output, after_output;
    // The two flags start out different, so the comparison at the end fails if the snapshots were
    // never taken.
    bool before_encrypted = false, after_encrypted = true;
    char dir_after[OFS_MAXPATHNAME] = "";
    // Builds a step that copies the panel's state into the three variables passed in. The returned
    // lambda refers to the caller's variables through the reference parameters, so it remains
    // usable after snapshot has returned, as long as those variables live.
    auto snapshot = [&](std::string& input, std::string& output, bool& encrypted) {
        return [&](HWND w) {
            input = control_text(w, ID_NAME_FIELD);
            output = control_text(w, ID_OUTPUT_FIELD);
            encrypted = control_checked(w, ID_STATUS_ENCRYPTED);
        };
    };
    Script s;
    // Lines of the file list: ARCH.KV3, PLAIN.TXT.
    s.when(TITLE).click_line(ID_FILE_LIST, k.command == CM_DECRYPT ? 0 : 1);
    // The snapshot follows the typing, so the typed OUT is part of what must survive the cancelled
    // sequence.
    s.when(TITLE).type(ID_OUTPUT_FIELD, "OUT").call(snapshot(before_input, before_output, before_encrypted));
    s.when(TITLE).click(k.command);
    // Answers the dialogs that come before the one to be cancelled. For DecryptPassword, both
    // conditions below hold, so the member list and the directory dialog are confirmed first; for
    // DecryptList neither does. A wipe has nothing before its question.
    if (k.command == CM_ENCRYPT) {
        if (std::string(k.dialog) != "Select Output Directory")
            s.when("Select Output Directory").answer(IDOK);
    } else if (k.command == CM_DECRYPT) {
        if (std::string(k.dialog) != "DeCrypt Files") s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
        if (std::string(k.dialog) == "Password for Decryption")
            s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    }
    s.when(k.dialog).answer(k.button);
    s.when(TITLE)
        .call(snapshot(after_input, after_output, after_encrypted))
        .call([&](HWND) { _getcwd(dir_after, sizeof dir_after); })
        .click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(after_input, before_input);
    EXPECT_EQ(after_output, before_output);
    EXPECT_EQ(after_encrypted, before_encrypted);
    // Matters above all for DecryptPassword, where the directory dialog had already moved to D:
    // before the user cancelled.
    EXPECT_STREQ(dir_after, "C:\\DATA");
    EXPECT_FALSE(exists(c("DATA/OUT.KV3")));
    EXPECT_FALSE(exists(d("MEMBER.TXT")));
    EXPECT_TRUE(exists(c("DATA/PLAIN.TXT")));
}
INSTANTIATE_TEST_SUITE_P(
    Dialogs, CancelAt,
    ::testing::Values(CancelCase{"EncryptOutput", CM_ENCRYPT, "Select Output Directory", "Cancel"},
                      CancelCase{"EncryptPassword", CM_ENCRYPT, "Encryption Password", "Cancel"},
                      CancelCase{"DecryptList", CM_DECRYPT, "DeCrypt Files", "Cancel"},
                      CancelCase{"DecryptOutput", CM_DECRYPT, "Select Output Directory", "Cancel"},
                      CancelCase{"DecryptPassword", CM_DECRYPT, "Password for Decryption", "Cancel"},
                      CancelCase{"WipeQuestion", CM_WIPE, "Warning", "No"}),
    [](const auto& info) { return std::string(info.param.name); });

// A decrypt without an encrypted input only resets the panel.
TEST_F(ProgramTest, DecryptWithoutAnArchiveResetsThePanel) {
    write_file(c("A.TXT"), "a");
    std::string input, output;
    Script s;
    // The command is sent, not posted, so it has been carried out in full when the next step reads
    // the fields. That works because no dialog opens here to hold up the call.
    s.when(TITLE)
        .click_line(ID_FILE_LIST, 0)
        .type(ID_OUTPUT_FIELD, "X")
        .call([](HWND w) { SendMessage(w, WM_COMMAND, CM_DECRYPT, 0); })
        .call([&](HWND w) {
            input = control_text(w, ID_NAME_FIELD);
            output = control_text(w, ID_OUTPUT_FIELD);
        })
        .click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(input, "*.*");
    EXPECT_EQ(output, "");
}

TEST_F(ProgramTest, JobArraysSkipTheStartingDirectory) {
    SelectionEntry* e = create_selection_list(2);
    ASSERT_NE(e, nullptr);
    lstrcpy(e->path, "C:\\DATA\\SUB\\A.TXT");
    e->size = 10;
    lstrcpy(e->next->path, "C:\\DATA\\B.TXT");
    e->next->size = 20;
    // The argument is the number of leading characters to drop from each path. "C:\DATA\" has 8,
    // so "C:\DATA\SUB\A.TXT" becomes "SUB\A.TXT"; with 0 the full path stays.
    ASSERT_EQ(build_job_arrays(8), 2);
    EXPECT_STREQ(g_job_arrays.names[0], "SUB\\A.TXT");
    EXPECT_STREQ(g_job_arrays.names[1], "B.TXT");
    EXPECT_EQ(g_job_arrays.sizes[1], 20);
    ASSERT_EQ(build_job_arrays(0), 2);
    EXPECT_STREQ(g_job_arrays.names[0], "C:\\DATA\\SUB\\A.TXT");
    free_selection_list();
    // A freed list yields no jobs, so the entries of the earlier calls are not counted again.
    EXPECT_EQ(build_job_arrays(0), 0);
}

// Names with blanks and accents travel from the host through the panel, the archive and back.
TEST_F(ProgramTest, AccentedNamesWithBlanksRoundTrip) {
    const std::string original = random_bytes(3000, 5);
    write_file(c("Données/Café Überblick.txt"), original);
    std::filesystem::create_directories(c("Zurück"));
    std::vector<std::string> stored;
    Script s;
    // What a person types arrives in the program's character set (code page 1252).
    s.when(TITLE).type(ID_OUTPUT_FIELD, "\xc4rger").click(CM_ENCRYPT);
    encrypt_steps(s, ALG_DES3, "p\xe4ssw\xf6rd");
    // The engine's listing is given the OEM form of the name, where 8E is the capital Ä that was
    // typed as a small-letter word beginning with C4 in code page 1252. The program has put the
    // rest of the name into capitals.
    s.when(TITLE)
        .call([&](HWND) { stored = members("D:\\\x8e" "RGER.KV3"); })
        .double_click_text(ID_DIR_LIST, "[-d-]")
        .click_line(ID_FILE_LIST, 0)
        .click(CM_DECRYPT);
    s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    // The literal is split after \xfc because the following c is a hex digit and would otherwise
    // be read as part of the escape.
    s.when("Select Output Directory")
        .double_click_text(ID_DIR_LIST, "[-c-]")
        .double_click_text(ID_DIR_LIST, "[..]")
        .double_click_text(ID_DIR_LIST, "[Zur\xfc" "ck]")
        .answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, "p\xe4ssw\xf6rd").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    // The command line of a terminal: the host name, mapped onto the drive (ANSI in the program).
    run("C:\\Donn\xe9" "es\\Caf\xe9 \xdc" "berblick.txt", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_TRUE(exists(d("Ärger.KV3"))) << "archive named as typed";
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], "Caf\x82"); // the listing's first word: the OEM name up to its blank
    ASSERT_TRUE(exists(c("Zurück/Café Überblick.txt")));
    EXPECT_TRUE(read_file(c("Zurück/Café Überblick.txt")) == original);
}

// A current directory longer than the starting directory can hold is refused with its path, not cut.
TEST_F(ProgramTest, OverLongDirectoryIsRefusedWithItsPath) {
    std::string dir = "C:\\";
    std::string host = "";
    for (int i = 0; i < 9; i++) {
        dir += "DIRECTORY" + std::to_string(i) + "\\";
        host += "DIRECTORY" + std::to_string(i) + "/";
    }
    // Guards the test's own premise: 3 characters for "C:\" and nine parts of 11 each give 102.
    ASSERT_GT(dir.size(), 80u);
    write_file(c(host + "A.TXT"), "abc");
    std::string message;
    int infos = 0;
    Script s;
    s.when(TITLE).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Information").call([&](HWND) { message = g_message; infos++; }).answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run(dir + "A.TXT", s);
    ASSERT_TRUE(finished) << report;
    // The refusal must appear exactly once, and the script goes straight back to the main window,
    // so no output dialog follows it.
    EXPECT_EQ(infos, 1);
    EXPECT_EQ(message, std::string(message_text(MSG_PATH_TOO_LONG)) + dir);
}

namespace {
// A selection as the Select Files dialog leaves it: entries below a starting directory, the flag set.
void select_files(const std::vector<std::pair<std::string, LONG>>& paths, const char* start_dir) {
    SelectionEntry* e = create_selection_list((int)paths.size());
    // A fatal assertion returns from this helper only; the calling step goes on.
    ASSERT_NE(e, nullptr);
    LONG total = 0;
    for (auto& p : paths) {
        // The list was created with one entry per path, so following next stays within it for the
        // whole loop. An empty list of paths is not meant to be passed.
        lstrcpy(e->path, p.first.c_str());
        e->size = p.second;
        total += p.second;
        e = e->next;
    }
    g_selection.total = total;
    g_selection.flag = TRUE;
    // Callers pass the directory with its closing backslash, so what follows it in a path is the
    // relative name, such as SUB\TWO.TXT.
    lstrcpy(g_selection.start_dir, start_dir);
}
} // namespace

// Merging a selection into an existing archive: the job's files are appended, the list is only
// refreshed, and message 27 warns before the selection is wiped out.
TEST_F(ProgramTest, SelectionMergedIntoAnArchiveWarnsWithMessage27) {
    // The lengths of the contents, 3 and 4 bytes, must agree with the sizes given to select_files
    // below.
    write_file(c("SRC/ONE.TXT"), "one");
    write_file(c("SRC/SUB/TWO.TXT"), "two!");
    write_file(d("OLD.TXT"), "old");
    _chdrive(4);
    _chdir("D:\\");
    make_archive("D:\\OUT.KV3", {"OLD.TXT"}, ALG_DES2, "pw");
    _chdrive(3);
    std::string info, input_after;
    Script s;
    // The Select Files dialog is bypassed, so the step sets the selection and the input field's
    // text itself. Encrypt is posted through the menu command because the panel's button is
    // enabled only for a plain input file.
    s.when(TITLE)
        .call([](HWND w) {
            select_files({{"C:\\SRC\\ONE.TXT", 3}, {"C:\\SRC\\SUB\\TWO.TXT", 4}}, "C:\\SRC\\");
            SetDlgItemText(g_program.main_panel, ID_NAME_FIELD, ">> Selection List <<");
        })
        .type(ID_OUTPUT_FIELD, "OUT")
        .call([](HWND w) { PostMessage(w, WM_COMMAND, CM_ENCRYPT, 0); });
    s.when("EnCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Warning").answer("Yes");
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    s.when("Status Information").wait().answer(IDOK);
    s.when("Information").call([&](HWND) { info = g_message; }).answer(IDOK);
    s.when(TITLE).call([&](HWND w) { input_after = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(info, "Your current selection can contain your encrypted file. REMOVE IT FROM LIST BEFORE WIPE OUT "
                    "THE LIST");
    // The selected files keep their order and stand ahead of the old member. The name in SUB keeps
    // its directory, relative to the start of the selection.
    EXPECT_EQ(members("D:\\OUT.KV3"), (std::vector<std::string>{"ONE.TXT", "SUB\\TWO.TXT", "OLD.TXT"}));
    EXPECT_EQ(input_after, ">> Selection List <<"); // a selection job keeps the panel
}

// With NDW on, a selection is wiped without the list dialog, empty files included.
TEST_F(ProgramTest, SelectionWipedWithoutTheListDialogWhenNdwIsOn) {
    write_ini("[KORVAN30]\nNDW=1\n");
    write_file(c("OLD/A.TXT"), "secret a");
    write_file(c("OLD/EMPTY.TXT"), "");
    write_file(c("KEEP.TXT"), "keep");
    Script s;
    // The next step is already the status dialog: neither a file list nor a question is expected
    // in between.
    s.when(TITLE).call([](HWND w) {
        select_files({{"C:\\OLD\\A.TXT", 8}, {"C:\\OLD\\EMPTY.TXT", 0}}, "C:\\OLD\\");
        PostMessage(w, WM_COMMAND, CM_WIPE, 0);
    });
    s.when("Status Information").wait().answer(IDOK);
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_FALSE(exists(c("OLD/A.TXT")));
    EXPECT_FALSE(exists(c("OLD/EMPTY.TXT")));
    EXPECT_TRUE(exists(c("KEEP.TXT")));
}

// Cancel in the status dialog while the job runs: the archive is not written and even a selection job
// resets the panel.
TEST_F(ProgramTest, CancelledSelectionJobResetsThePanel) {
    write_file(c("SRC/BIG1.TXT"), random_bytes(300000, 1));
    write_file(c("SRC/BIG2.TXT"), random_bytes(300000, 2));
    static bool posted;
    // Set here and not only at its definition, since a static keeps its value when the test is
    // repeated in the same process.
    posted = false;
    std::string input_after, end_text;
    Script s;
    s.when(TITLE)
        .call([](HWND w) {
            select_files({{"C:\\SRC\\BIG1.TXT", 300000}, {"C:\\SRC\\BIG2.TXT", 300000}}, "C:\\SRC\\");
            SetDlgItemText(g_program.main_panel, ID_NAME_FIELD, ">> Selection List <<");
            // The first report of the job presses Cancel, as a person would while it runs.
            g_presenter.pump = [] {
                // Waits until the status dialog exists and then fires once. Without the flag, each
                // later pump call would post another Cancel.
                if (!posted && g_status_dialog) {
                    posted = true;
                    PostMessage(g_status_dialog, WM_COMMAND, IDCANCEL, 0);
                }
            };
        })
        .type(ID_OUTPUT_FIELD, "OUT")
        .call([](HWND w) { PostMessage(w, WM_COMMAND, CM_ENCRYPT, 0); });
    s.when("EnCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Encryption Password").type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    // The status dialog is met twice: first while the job runs, then, after the Warning that
    // confirms the cancel, with its final text.
    s.when("Status Information").wait();
    s.when("Warning").answer("Yes");
    s.when("Status Information").call([&](HWND dlg) { end_text = control_text(dlg, 258); }).answer(IDOK);
    s.when(TITLE).call([&](HWND w) { input_after = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    run("", s);
    // Comes before the assertion, which may leave the test at once; the global presenter would
    // then carry this callback into the next test.
    g_presenter.pump = nullptr;
    ASSERT_TRUE(finished) << report;
    EXPECT_EQ(end_text, "Operation canceled");
    EXPECT_FALSE(exists(d("OUT.KV3")));
    EXPECT_EQ(input_after, "*.*");
}

// A finished decryption resets the panel and so disables Decrypt, which had the focus: the keyboard must
// still reach the panel (Tab moves on, Alt+X presses Exit).
TEST_F(ProgramTest, KeysStillReachThePanelAfterDecryptDisablesItself) {
    write_file(c("DATA/MEMBER.TXT"), "member");
    _chdir("C:\\DATA");
    make_archive("C:\\DATA\\ARCH.KV3", {"MEMBER.TXT"}, ALG_DES3, "pw");
    std::filesystem::remove(c("DATA/MEMBER.TXT"));
    // The panel is found as the parent of its Exit button. The result is true only if some window
    // has the focus and it lies inside that panel, enabled and visible; a disabled button that
    // kept the focus would fail.
    auto focus_in_panel = [](HWND w, bool& out) {
        HWND panel = GetParent(panel_control(w, CM_EXIT));
        HWND f = GetFocus();
        out = f && IsChild(panel, f) && IsWindowEnabled(f) && IsWindowVisible(f);
    };
    // All three start at the opposite of what is expected, so a step that was skipped cannot pass.
    bool decrypt_enabled = true, after_job = false, after_tab = false;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).click(CM_DECRYPT);
    s.when("DeCrypt Files").click(ID_MOVE_ALL).answer(IDOK);
    s.when("Select Output Directory").double_click_text(ID_DIR_LIST, "[-d-]").answer(IDOK);
    s.when("Password for Decryption").type(ID_PASSWORD, "pw").click(IDOK);
    // Closed with the Return key, not through a button message, so that the keyboard alone leads
    // back to the panel.
    s.when("Status Information").wait().press(VK_RETURN);
    // The focus is recorded before Tab, since Tab could hide a focus that was lost after the job.
    // Alt+X is the only way this script ends the program, so reaching the end also shows that the
    // key arrived.
    s.when(TITLE)
        .call([&](HWND w) {
            decrypt_enabled = control_enabled(w, CM_DECRYPT);
            focus_in_panel(w, after_job);
        })
        .press(VK_TAB)
        .call([&](HWND w) { focus_in_panel(w, after_tab); })
        .press('X', kv::display::MOD_ALT);
    run("", s);
    ASSERT_TRUE(finished) << report;
    EXPECT_FALSE(decrypt_enabled);
    EXPECT_TRUE(after_job);
    EXPECT_TRUE(after_tab);
    // Shows that the decryption really ran, and that the disabled button is its result.
    EXPECT_TRUE(exists(d("MEMBER.TXT")));
}
