// The main window and the main panel as a person meets them: the command line, the lists, the status
// and algorithm buttons, the hint line, the help keys and the window's place across two starts.
#include "program_fixture.h"
#include "display/headless/headless.h"
#include "engine/messages.h"
#include "resources/korvan30_ids.h"
#include "services/help_file.h"
#include "services/winhelp.h"
#include "shell/main_window.h"
#include "win/dos.h"
#include "win/keys.h"
#include "win/kernel.h"
#include "win/shellapi.h"
#include "win/user.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using kv::scripted::Script;
namespace ev = kv::display;

namespace {

// Selects the main window in script steps, and also picks its host window out of the headless
// display's list when a test pushes a raw event.
const char TITLE[] = "Korvan for Windows";

// The pointer comes to rest over a control of the panel (the platform then asks the panel for the
// cursor).
void move_over(int id) {
    HWND c = panel_control(g_program.main_window, id);
    RECT r;
    GetClientRect(c, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(c, &p);
    RECT w;
    GetWindowRect(g_program.main_window, &w);
    ev::Event e;
    e.type = ev::EventType::MouseMove;
    ev::headless::windows();
    // The display knows its windows by its own ids, not by HWND, so the target is found by its
    // title. If no title matches, e.window keeps its default.
    for (auto id2 : ev::headless::windows()) {
        ev::headless::WindowInfo info;
        if (ev::headless::window_info(id2, info) && info.title == TITLE) e.window = id2;
    }
    // The event carries the point twice: relative to the window's outer corner, and on the screen.
    // With the window at 140,90, a control whose middle is at 200,150 on the screen gives x 60 and
    // y 60.
    e.x = p.x - w.left;
    e.y = p.y - w.top;
    e.screen_x = p.x;
    e.screen_y = p.y;
    ev::headless::push_event(e);
}

// The hint line may be a child of the main panel and not of the window itself; control_text looks
// in both places.
std::string hint() {
    return control_text(g_program.main_window, ID_HINT_LINE);
}

} // namespace

TEST_F(ProgramTest, ArchiveOnTheCommandLineOpensEncryptedWithItsAlgorithm) {
    write_file(c("DATA/LETTER.TXT"), "Dear reader,\n");
    _chdir("C:\\DATA");
    make_archive("C:\\DATA\\SECRET.KV3", {"LETTER.TXT"}, ALG_DES2, "pass");
    // The archive is made from within C:\DATA, but the program starts in C:\, so the directory
    // shown later can only come from the path on the command line.
    _chdir("C:\\");
    std::string input, dir, size;
    // can_encrypt starts as true because false is expected: a callback that never ran could not
    // pass for a disabled button.
    bool encrypted = false, original = false, des2 = false, des3 = false, can_decrypt = false, can_encrypt = true;
    Script s;
    s.when(TITLE)
        .call([&](HWND w) {
            input = control_text(w, ID_NAME_FIELD);
            dir = control_text(w, ID_DIR_TEXT);
            size = control_text(w, ID_SIZE_TEXT);
            encrypted = control_checked(w, ID_STATUS_ENCRYPTED);
            original = control_checked(w, ID_STATUS_ORIGINAL);
            des2 = control_checked(w, ID_ALG_DES2);
            des3 = control_checked(w, ID_ALG_DES3);
            can_decrypt = control_enabled(w, CM_DECRYPT);
            can_encrypt = control_enabled(w, CM_ENCRYPT);
        })
        .click(CM_EXIT);
    EXPECT_EQ(run("C:\\DATA\\SECRET.KV3", s), 0);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(input, "SECRET.KV3");
    EXPECT_EQ(dir, "C:\\DATA");
    // The panel must show the size of the archive itself, not that of the file inside it, so the
    // figure is taken from the host file.
    EXPECT_EQ(size, std::to_string(std::filesystem::file_size(c("DATA/SECRET.KV3"))));
    EXPECT_TRUE(encrypted);
    EXPECT_FALSE(original);
    EXPECT_TRUE(des2);
    EXPECT_FALSE(des3); // DEA's default, DES III, gave way to the archive's algorithm
    EXPECT_TRUE(can_decrypt);
    EXPECT_FALSE(can_encrypt);
}

TEST_F(ProgramTest, CommandLineDirectoryThatDoesNotExistShowsMessage119) {
    std::string message, input;
    Script s;
    // The message is answered before the first step on the main window, as the path is dealt with
    // during start-up. The name field then holds the plain mask and nothing of FILE.KV3.
    s.when("Information").call([&](HWND) { message = g_message; }).answer(IDOK);
    s.when(TITLE).call([&](HWND w) { input = control_text(w, ID_NAME_FIELD); }).click(CM_EXIT);
    run("C:\\NOWHERE\\FILE.KV3", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(message, "Cannot change to the selected directory, abort ...");
    EXPECT_EQ(input, "*.*");
}

// A directory that cannot be entered, typed into the input field or named on the command line, leaves
// the drive and directory as they were: a file picked afterwards shows its size and can be encrypted.
TEST_F(ProgramTest, FailedDirectoryChangeLeavesTheDrive) {
    write_file(c("DATA/FILE.TXT"), "12345");
    std::filesystem::create_directories(d("X"));
    struct Case {
        const char* command_line;
        const char* typed; // then Enter; nullptr for none
    };
    // The first case types a missing directory, the second names one on the command line, and the
    // third has an existing parent, D:\X, with a mask behind the missing part, so the change fails
    // only at the second level.
    const Case cases[] = {{"", "D:\\NOWHERE"}, {"D:\\NOWHERE\\FILE.KV3", nullptr}, {"", "D:\\X\\NOWHERE\\*.*"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.command_line) + "|" + (k.typed ? k.typed : ""));
        // _chdrive counts drives from 1 for A, so 4 is D and 3 is C. Each drive keeps its own
        // current directory: D gets X, C gets DATA, and C is left as the current drive. This is
        // set anew for every case.
        _chdrive(4);
        _chdir("D:\\X");
        _chdrive(3);
        _chdir("C:\\DATA");
        std::string size, dir;
        bool can_encrypt = false;
        int drive = 0;
        Script s;
        if (!k.typed) s.when("Information").answer(IDOK); // message 119 of the command line
        // Selects the window only; the optional typing and the click that follow are added to this
        // same step.
        s.when(TITLE);
        if (k.typed) s.type(ID_NAME_FIELD, k.typed).press(VK_RETURN);
        s.click_line(ID_FILE_LIST, 0)
            .call([&](HWND w) {
                size = control_text(w, ID_SIZE_TEXT);
                dir = control_text(w, ID_DIR_TEXT);
                can_encrypt = control_enabled(w, CM_ENCRYPT);
                drive = _getdrive();
            })
            .click(CM_EXIT);
        run(k.command_line, s);
        EXPECT_TRUE(finished) << report;
        EXPECT_EQ(drive, 3);
        EXPECT_EQ(dir, "C:\\DATA");
        EXPECT_EQ(size, "5");
        EXPECT_TRUE(can_encrypt);
        char cwd[100];
        // D has to be made current before its directory can be read with _getcwd. It must still be
        // X, which shows that the failed change did not disturb the other drive either.
        _chdrive(4);
        EXPECT_STREQ(_getcwd(cwd, sizeof cwd), "D:\\X");
    }
}

// A bare name is opened from the current directory, which start-up leaves as it found it.
TEST_F(ProgramTest, BareNameOnTheCommandLineOpensFromTheCurrentDirectory) {
    write_file(c("WORK/NOTES.TXT"), "12345");
    // Start-up has to keep this directory: the fixture begins in C:\, where no NOTES.TXT exists,
    // so a program that went back to the root would show neither the size nor C:\WORK.
    _chdir("C:\\WORK");
    std::string input, size, dir;
    bool original = false;
    Script s;
    s.when(TITLE)
        .call([&](HWND w) {
            input = control_text(w, ID_NAME_FIELD);
            size = control_text(w, ID_SIZE_TEXT);
            dir = control_text(w, ID_DIR_TEXT);
            original = control_checked(w, ID_STATUS_ORIGINAL);
        })
        .click(CM_EXIT);
    run("NOTES.TXT", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(input, "NOTES.TXT");
    EXPECT_EQ(size, "5");
    EXPECT_EQ(dir, "C:\\WORK");
    EXPECT_TRUE(original);
}

// A file over 2 GiB picked in the file list shows its real size.
TEST_F(ProgramTest, PickedFileOverTwoGigabytesShowsItsSize) {
    write_file(c("BIG.DAT"), "");
    // 3 shifted left by 30 is 3221225472, above the 2147483647 that a signed 32-bit number can
    // hold; kept in one, the size would come out negative. The ull suffix makes the shift itself
    // 64 bits wide.
    std::filesystem::resize_file(c("BIG.DAT"), 3ull << 30); // sparse
    std::string size;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).call([&](HWND w) { size = control_text(w, ID_SIZE_TEXT); }).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(size, "3221225472");
}

// The archive is picked first, which moves the panel from its default to DES II; the plain file is
// picked second and must leave DES II selected, while the status and the two command buttons
// change over.
TEST_F(ProgramTest, PickingFilesInTheListFollowsTheirStatusAndKeepsTheAlgorithm) {
    write_file(c("A.TXT"), "plain");
    make_archive("C:\\B.KV3", {"A.TXT"}, ALG_DES2, "pw");
    // enc_btn_b, and dec_a on the next line, start as true because both are expected to end as
    // false.
    bool enc_b = false, des2_b = false, dec_b = false, enc_btn_b = true;
    bool orig_a = false, des2_a = false, dec_a = true;
    std::string input_a;
    int focus_after = 0;
    Script s;
    s.when(TITLE)
        .click_line(ID_FILE_LIST, 1) // lines: A.TXT, B.KV3
        .call([&](HWND w) {
            enc_b = control_checked(w, ID_STATUS_ENCRYPTED);
            des2_b = control_checked(w, ID_ALG_DES2);
            dec_b = control_enabled(w, CM_DECRYPT);
            enc_btn_b = control_enabled(w, CM_ENCRYPT);
            // Read after the pick, not after the click alone: choosing a file moves the focus on
            // to the output field, where the user types next.
            focus_after = GetDlgCtrlID(GetFocus());
        })
        .click_line(ID_FILE_LIST, 0)
        .call([&](HWND w) {
            input_a = control_text(w, ID_NAME_FIELD);
            orig_a = control_checked(w, ID_STATUS_ORIGINAL);
            des2_a = control_checked(w, ID_ALG_DES2);
            dec_a = control_enabled(w, CM_DECRYPT);
        })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_TRUE(enc_b && des2_b && dec_b);
    EXPECT_FALSE(enc_btn_b);
    EXPECT_EQ(focus_after, ID_OUTPUT_FIELD);
    EXPECT_EQ(input_a, "A.TXT");
    EXPECT_TRUE(orig_a);
    EXPECT_TRUE(des2_a);
    EXPECT_FALSE(dec_a);
}

// Enter in the input field: a mask lists and becomes the current mask, a directory is entered, a file
// name changes nothing.
TEST_F(ProgramTest, EnterAppliesMasksAndDirectories) {
    write_file(c("ONE.TXT"), "1");
    write_file(c("TWO.DOC"), "2");
    write_file(c("SUB/THREE.TXT"), "3");
    // No list has -1 lines, and LB_GETCOUNT returns it on error, so neither a skipped step nor a
    // failed message can pass for a count.
    int lines_txt = -1, lines_sub = -1, lines_file = -1;
    std::string mask_shown, dir_sub, dir_file;
    Script s;
    s.when(TITLE)
        .type(ID_NAME_FIELD, "*.TXT")
        .press(VK_RETURN)
        .call([&](HWND w) {
            // The root holds ONE.TXT and TWO.DOC; the mask lets only the first through, hence one
            // line.
            lines_txt = (int)SendMessage(panel_control(w, ID_FILE_LIST), LB_GETCOUNT, 0, 0);
            mask_shown = control_text(w, ID_NAME_FIELD);
        })
        .type(ID_NAME_FIELD, "SUB")
        .press(VK_RETURN)
        .call([&](HWND w) {
            // SUB holds a single file that fits both *.TXT and *.*, so one line is expected
            // whichever mask is in force. The directory text is what proves that SUB was entered.
            lines_sub = (int)SendMessage(panel_control(w, ID_FILE_LIST), LB_GETCOUNT, 0, 0);
            dir_sub = control_text(w, ID_DIR_TEXT);
        })
        .type(ID_NAME_FIELD, "THREE.TXT")
        .press(VK_RETURN)
        .call([&](HWND w) {
            lines_file = (int)SendMessage(panel_control(w, ID_FILE_LIST), LB_GETCOUNT, 0, 0);
            dir_file = control_text(w, ID_DIR_TEXT);
        })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(lines_txt, 1);
    EXPECT_EQ(mask_shown, "*.TXT");
    EXPECT_EQ(lines_sub, 1);
    EXPECT_EQ(dir_sub, "C:\\SUB");
    EXPECT_EQ(lines_file, 1);
    EXPECT_EQ(dir_file, "C:\\SUB");
}

TEST_F(ProgramTest, ClickingAStatusButtonChangesNoStatus) {
    write_file(c("A.TXT"), "plain");
    // Starts as true because a disabled button is expected. A.TXT is in the list but never picked,
    // so the click on the status button is the only thing that could enable DeCrypt.
    bool dec_enabled = true;
    Script s;
    s.when(TITLE)
        .click(ID_STATUS_ENCRYPTED)
        .call([&](HWND w) { dec_enabled = control_enabled(w, CM_DECRYPT); })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_FALSE(dec_enabled);
}

// Each move and the reading of its result are separate steps, so the program can handle the pushed
// event in between; read in the same step, the hint would still be the previous one.
TEST_F(ProgramTest, HintLineFollowsThePointerAndTheMenu) {
    std::string over_encrypt_field, over_list, over_background, menu_item, menu_closed;
    Script s;
    s.when(TITLE)
        .call([&](HWND) { move_over(ID_NAME_FIELD); })
        .call([&](HWND) { over_encrypt_field = hint(); })
        .call([&](HWND) { move_over(ID_DIR_LIST); })
        .call([&](HWND) { over_list = hint(); })
        .call([&](HWND) { move_over(ID_HINT_LINE); })
        .call([&](HWND) { over_background = hint(); })
        .press('R', ev::MOD_ALT)
        .call([&](HWND) { menu_item = hint(); })
        .press(VK_ESCAPE)
        .press(VK_ESCAPE)
        .call([&](HWND) { menu_closed = hint(); })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(over_encrypt_field, "Input file field");
    EXPECT_EQ(over_list, "Subdirectories in selected directory");
    EXPECT_EQ(over_background, "Push F1 key to obtain further help !");
    EXPECT_EQ(menu_item, "EnCrypt selected files ");
    // A cleared line is 60 blanks and not an empty string.
    EXPECT_EQ(menu_closed, std::string(60, ' '));
}

// The arguments are the item and the flags of a WM_MENUSELECT message, and the result is a string
// number. 50 is the answer wherever there is no command to explain.
TEST(MenuHints, PopupsSeparatorsAndTheClosedMenuClearTheLine) {
    EXPECT_EQ(menu_hint_string(CM_WIPE, 0), 53u);
    EXPECT_EQ(menu_hint_string(CM_HELP_SELECT, MF_HILITE), 121u);
    EXPECT_EQ(menu_hint_string(0, MF_SEPARATOR), 50u);
    // With MF_POPUP the first argument does not name a command, so the number 1234 must not be
    // looked up as one.
    EXPECT_EQ(menu_hint_string(1234, MF_POPUP), 50u);
    // Flags of 0xFFFF with no item are how Windows reports that the menu has closed. Every flag
    // bit is set in that value, MF_POPUP and MF_SEPARATOR included.
    EXPECT_EQ(menu_hint_string(0, 0xFFFF), 50u);
    EXPECT_EQ(menu_hint_string(SC_CLOSE, MF_SYSMENU), 50u);
}

// F1 in the panel is the accelerator; the help menu's items name their own topics.
TEST_F(ProgramTest, F1AndTheHelpMenuShowTheirTopics) {
    // The help file must lie beside the program, under the name that form_help_path derives. SetUp
    // has already made this directory and pointed KV_PROGRAM into it.
    std::filesystem::copy_file(KV_HELP_SOURCE, root + "/e/KORVAN/KORVAN3U.HLP");
    std::uint32_t f1 = 0, wipe = 0;
    std::string error;
    Script s;
    s.when(TITLE).press(VK_F1);
    s.when("Help - KORVAN3U.HLP").call([&](HWND) {
        f1 = kv::services::help_viewer_topic();
        error = kv::services::help_viewer_error();
        // The viewer stays open; the main window is made active again so that the next step can go
        // on there.
        SetActiveWindow(g_program.main_window);
    });
    // Posted and not sent, so the command is handled from the program's message loop after this
    // callback has returned.
    s.when(TITLE).call([&](HWND w) { PostMessage(w, WM_COMMAND, CM_HELP_WIPE, 0); });
    s.when("Help - KORVAN3U.HLP").call([&](HWND) {
        wipe = kv::services::help_viewer_topic();
        SetActiveWindow(g_program.main_window);
    });
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(f1, 120u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(wipe, 110u);
    EXPECT_EQ(kv::services::help_viewer_window(), nullptr); // closing released the viewer
}

TEST_F(ProgramTest, WindowOpensWhereItWasClosed) {
    RECT first{}, second{};
    Script s1;
    s1.when(TITLE)
        .call([&](HWND w) {
            GetWindowRect(w, &first);
            // SWP_NOSIZE makes the two zeros for width and height count for nothing: only the
            // place changes.
            SetWindowPos(w, nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        })
        .press(VK_F4, ev::MOD_ALT);
    run("", s1);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    // Starts the second run with fresh window state. The drives and KORVAN30.INI stay as the first
    // run left them, and the saved place is read from there.
    kv::user::reset();
    Script s2;
    s2.when(TITLE).call([&](HWND w) { GetWindowRect(w, &second); }).click(CM_EXIT);
    run("", s2);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(second.left, 140);
    EXPECT_EQ(second.top, 90);
    // The default of -1 comes back as a large unsigned number, so a missing entry cannot be taken
    // for 140.
    EXPECT_EQ(GetPrivateProfileInt("KORVAN30", "L", -1, "KORVAN30.INI"), 140u);
}

// The client area holds the panel exactly: no margin of the window's white background around it.
TEST_F(ProgramTest, ClientAreaIsThePanel) {
    RECT client{}, panel{};
    POINT origin{0, 0};
    Script s;
    s.when(TITLE)
        .call([&](HWND w) {
            GetClientRect(w, &client);
            GetWindowRect(g_program.main_panel, &panel);
            // The panel's rectangle is in screen coordinates, so the client origin 0,0 is
            // converted too before the corners are compared.
            ClientToScreen(w, &origin);
        })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(client.right, panel.right - panel.left);
    EXPECT_EQ(client.bottom, panel.bottom - panel.top);
    EXPECT_EQ(panel.left, origin.x);
    EXPECT_EQ(panel.top, origin.y);
    // Two empty rectangles would satisfy all the comparisons above; this shows that real sizes
    // were measured.
    EXPECT_GT(client.right, 200);
}

// One directory length and whether the help file name still fits behind it. The values used below
// include both sides of the limit, 67 and 68.
struct HelpPathCase {
    const char* name;
    int dir_length; // with the final '\'
    bool gets_file;
};
class HelpPath : public ::testing::TestWithParam<HelpPathCase> {};

TEST_P(HelpPath, DirectoryOf67CharactersStillGetsTheFile) {
    const HelpPathCase& k = GetParam();
    std::string dir = "C:\\";
    // Fills up to one short of the wanted length, leaving room for the final backslash. For 12
    // that is "C:\" and eight letters D, 11 characters, and the backslash makes 12.
    while ((int)dir.size() < k.dir_length - 1)
        dir += 'D';
    dir += '\\';
    ASSERT_EQ((int)dir.size(), k.dir_length);
    char help[HELP_PATH_SIZE];
    form_help_path((dir + "KORVAN30.EXE").c_str(), help);
    if (k.gets_file) {
        EXPECT_EQ(std::string(help), dir + "KORVAN3U.HLP");
        // KORVAN3U.HLP has 12 characters, so the longest accepted directory gives 67 + 12 = 79, or
        // 80 with the terminating zero.
        EXPECT_EQ(std::strlen(help), k.dir_length + 12u);
    } else {
        // When the name does not fit, the path ends in a question mark and no part of the help
        // file's name is put in.
        EXPECT_EQ(help[std::strlen(help) - 1], '?');
        EXPECT_EQ(std::string(help).find("KORVAN3U"), std::string::npos);
    }
}
INSTANTIATE_TEST_SUITE_P(Lengths, HelpPath,
                         ::testing::Values(HelpPathCase{"Short", 12, true}, HelpPathCase{"Of67", 67, true},
                                           HelpPathCase{"Of68", 68, false}, HelpPathCase{"Of120", 120, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a backslash the directory part ends at the colon, so the new file name follows "E:"
// directly and the path stays relative to that drive's current directory.
TEST(HelpPathForm, DriveOnlyAndColonEndTheDirectory) {
    char help[HELP_PATH_SIZE];
    form_help_path("E:KORVAN30.EXE", help);
    EXPECT_STREQ(help, "E:KORVAN3U.HLP");
}

// A file dropped from the file manager onto the panel, as the display delivers it.
TEST_F(ProgramTest, ADroppedFileBecomesTheInput) {
    write_file(d("IN/REPORT.TXT"), "abc");
    std::string input, dir;
    bool original = false;
    Script s;
    s.when(TITLE)
        .call([&](HWND w) {
            ev::Event e;
            e.type = ev::EventType::DropFile;
            for (auto id : ev::headless::windows()) {
                ev::headless::WindowInfo info;
                if (ev::headless::window_info(id, info) && info.title == TITLE) e.window = id;
            }
            // A point inside the panel; the drop has to land on it to be taken as input.
            e.x = 60;
            e.y = 120;
            // The display hands over a host path, while the panel must show the DOS form: the file
            // under d("IN") appears as REPORT.TXT in D:\IN, although C was the current drive.
            e.text = d("IN/REPORT.TXT");
            ev::headless::push_event(e);
        })
        .call([&](HWND w) {
            input = control_text(w, ID_NAME_FIELD);
            dir = control_text(w, ID_DIR_TEXT);
            original = control_checked(w, ID_STATUS_ORIGINAL);
        })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(input, "REPORT.TXT");
    EXPECT_EQ(dir, "D:\\IN");
    EXPECT_TRUE(original);
}

// Two files dropped at once: korvan30 takes one input file, so it takes neither and says so.
TEST_F(ProgramTest, TwoDroppedFilesAreRefusedWithAMessage) {
    write_file(d("IN/ONE.TXT"), "abc");
    write_file(d("IN/TWO.TXT"), "def");
    std::string before, after, said;
    Script s;
    s.when(TITLE)
        .call([&](HWND w) {
            // Kept for comparison, since a refused drop must leave the field exactly as it was.
            before = control_text(w, ID_NAME_FIELD);
            ev::Event e;
            e.type = ev::EventType::DropFile;
            for (auto id : ev::headless::windows()) {
                ev::headless::WindowInfo info;
                if (ev::headless::window_info(id, info) && info.title == TITLE) e.window = id;
            }
            e.x = 60;
            e.y = 120;
            // One event per file, both pushed within one callback, so the second is already
            // waiting when the program comes to the first. That is what makes them a single drop
            // and not two in turn.
            for (const char* f : {"IN/ONE.TXT", "IN/TWO.TXT"}) {
                e.text = d(f);
                ev::headless::push_event(e);
            }
        });
    s.when("Information").call([&](HWND) { said = g_message; }).answer(IDOK);
    s.when(TITLE)
        .call([&](HWND w) { after = control_text(w, ID_NAME_FIELD); })
        .click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(said, "Drop one file at a time: the input is a single file.");
    EXPECT_EQ(after, before) << "neither file was taken";
}

// Every context number the program and its dialogs ask for has a topic with text.
TEST(HelpFile, HasATopicForEveryContextNumber) {
    std::ifstream f(KV_HELP_SOURCE, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    kv::services::HelpFile help = kv::services::parse_help(text);
    for (std::uint32_t ctx : {107u, 108u, 109u, 110u, 116u, 117u, 120u, 135u}) {
        // Stops the test on a missing topic, as at() below would throw for it.
        ASSERT_TRUE(help.topics.count(ctx)) << ctx;
        const auto& t = help.topics.at(ctx);
        EXPECT_FALSE(t.title.empty()) << ctx;
        // Blanks stand in for words: more than 60 over all the blocks of a topic is enough to tell
        // a real text from a bare heading.
        std::size_t words = 0;
        for (const auto& b : t.blocks)
            words += (std::size_t)std::count(b.text.begin(), b.text.end(), ' ');
        EXPECT_GT(words, 60u) << ctx;
    }
    EXPECT_FALSE(help.has_index); // the viewer's contents page, with a link to every topic
    // Lines kept as written are not wrapped: they must fit the viewer's width in the fixed font.
    for (const auto& [ctx, t] : help.topics)
        for (const auto& b : t.blocks)
            if (b.preformatted) {
                EXPECT_LE(b.text.size(), 58u) << ctx << ": " << b.text;
            }
}

// A modal dialog polls F1 and shows its own topic in the program's help file; "&Using Help" opens the
// platform's own help.
TEST_F(ProgramTest, F1InADialogAndUsingHelp) {
    std::filesystem::copy_file(KV_HELP_SOURCE, root + "/e/KORVAN/KORVAN3U.HLP");
    write_file(c("A.TXT"), "abc");
    std::uint32_t in_dialog = 0;
    std::string using_title;
    Script s;
    s.when(TITLE).click_line(ID_FILE_LIST, 0).type(ID_OUTPUT_FIELD, "OUT").click(CM_ENCRYPT);
    s.when("Select Output Directory").answer(IDOK);
    // The key is held and not just pressed, because the dialog polls its state and has to find it
    // down.
    s.when("Encryption Password").hold(VK_F1);
    s.when("Help - KORVAN3U.HLP").call([&](HWND) {
        in_dialog = kv::services::help_viewer_topic();
        // The dialog is still open behind the viewer and is found by its caption, so that the next
        // step can cancel it.
        SetActiveWindow(FindWindow(nullptr, "Encryption Password"));
    });
    // Cancelling ends the command before any encryption, which brings the main window back for the
    // second half of the test.
    s.when("Encryption Password").answer("Cancel");
    s.when(TITLE).call([](HWND w) { PostMessage(w, WM_COMMAND, CM_HELP_USING, 0); });
    s.when("Help - WINHELP.HLP").call([&](HWND h) {
        char t[100];
        GetWindowText(h, t, sizeof t);
        using_title = t;
        SetActiveWindow(g_program.main_window);
    });
    s.when(TITLE).click(CM_EXIT);
    run("", s);
    EXPECT_TRUE(finished) << report;
    EXPECT_EQ(in_dialog, 117u);
    EXPECT_EQ(using_title, "Help - WINHELP.HLP");
}

// A place saved on a larger screen, beyond this one, opens at the top-left corner; a place partly off
// the left edge is kept.
TEST_F(ProgramTest, SavedPlaceBeyondTheScreenOpensAtTheCorner) {
    // L and T are the saved left and top. 5000,4000 lies wholly outside the screen and becomes
    // 0,0; -40,30 leaves part of the window visible and is used unchanged.
    struct Case {
        const char* ini;
        int left, top;
    } cases[] = {{"[KORVAN30]\nL=5000\nT=4000\n", 0, 0}, {"[KORVAN30]\nL=-40\nT=30\n", -40, 30}};
    for (const Case& k : cases) {
        write_ini(k.ini);
        // The program starts twice in this one test, so the window state is cleared each time
        // after the new INI file is written.
        kv::user::reset();
        RECT r{};
        Script s;
        s.when(TITLE).call([&](HWND w) { GetWindowRect(w, &r); }).click(CM_EXIT);
        run("", s);
        EXPECT_TRUE(finished) << report;
        EXPECT_EQ(r.left, k.left) << k.ini;
        EXPECT_EQ(r.top, k.top) << k.ini;
    }
}
