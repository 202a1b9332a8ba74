// The Program Manager stand-in: its command language, the desktop-entry escapes, and a DDE
// conversation that leaves menu files the desktop's own validator accepts.
#include "testing/drive_fixture.h"
#include "display/display.h"
#include "win/dde.h"
#include "win/task.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kv::progman::Command;

namespace {

// ---- Command language -----------------------------------------------------------------------------------
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    // Empty for refused text, as the test compares the commands in that case too.
    std::vector<std::vector<std::string>> commands; // name, then arguments
};
class ParseCommands : public ::testing::TestWithParam<ParseCase> {};

// The commands are compared even when parsing fails. "[a(1)]junk" begins with a well-formed
// command, yet got must come back empty, so that a caller never holds half of a bad text.
TEST_P(ParseCommands, AcceptOnlyWellFormedText) {
    std::vector<Command> got;
    EXPECT_EQ(kv::progman::parse_commands(GetParam().text, got), GetParam().ok);
    // Plain vectors of strings compare with == and are printed readably by gtest when a case
    // fails.
    std::vector<std::vector<std::string>> flat;
    for (auto& c : got) {
        std::vector<std::string> v{c.name};
        v.insert(v.end(), c.args.begin(), c.args.end());
        flat.push_back(v);
    }
    EXPECT_EQ(flat, GetParam().commands);
}

// The lambda at the end puts each case's name into the test's name, so it may hold only letters,
// digits and underscores. Note the difference between "()", which gives no argument, and "(,b)",
// which gives an empty one before b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommands,
    ::testing::Values(
        ParseCase{"Plain", "[creategroup(Korvan for Windows)]", true, {{"creategroup", "Korvan for Windows"}}},
        ParseCase{"Quoted", "[additem(C:\\K\\K.EXE,\"A, (b)\",C:\\K\\,0)]", true,
                  {{"additem", "C:\\K\\K.EXE", "A, (b)", "C:\\K\\", "0"}}},
        ParseCase{"DoubledQuote", "[x(\"say \"\"hi\"\"\")]", true, {{"x", "say \"hi\""}}},
        ParseCase{"NoArguments", "[exitprogman()][x]", true, {{"exitprogman"}, {"x"}}},
        ParseCase{"EmptyArgument", "[a(,b)]", true, {{"a", "", "b"}}},
        ParseCase{"TwoCommands", " [a(1)] [b(2)] ", true, {{"a", "1"}, {"b", "2"}}},
        ParseCase{"Empty", "", false, {}},
        ParseCase{"Unclosed", "[a(1)", false, {}},
        ParseCase{"UnclosedQuote", "[a(\"1)]", false, {}},
        ParseCase{"TextAfter", "[a(1)]junk", false, {}},
        ParseCase{"ParenInPlainArgument", "[a(b(c))]", false, {}},
        ParseCase{"BracketInPlainArgument", "[a(b]c)]", false, {}},
        ParseCase{"QuoteInsidePlainArgument", "[a(b\"c\")]", false, {}},
        ParseCase{"Newline", "[a(b\nc)]", false, {}},
        ParseCase{"NoName", "[(a)]", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopEscapes, ValuesAndExecArguments) {
    // The blank inside "d e" stays as it is. Only a leading blank is written as \s, because
    // readers of the format ignore blanks after the equals sign.
    EXPECT_EQ(kv::progman::escape_value("a\\b\nc\td e"), "a\\\\b\\nc\\td e");
    EXPECT_EQ(kv::progman::escape_value(" lead"), "\\slead");
    EXPECT_EQ(kv::progman::quote_exec_arg("/home/u/My Dir/K.EXE"), "\"/home/u/My Dir/K.EXE\"");
    // Within the double quotes a quote, backquote, dollar sign or backslash gets a backslash. A
    // percent sign is doubled instead, since a single one begins a field code.
    EXPECT_EQ(kv::progman::quote_exec_arg("a\"b`c$d\\e%f"), "\"a\\\"b\\`c\\$d\\\\e%%f\"");
}

// Reads an Exec value back as the desktop-entry format defines it: the string escapes first, then
// the quoting of arguments. false when the value breaks the rules.
bool exec_arguments(const std::string& value, std::vector<std::string>& args) {
    // First pass: undo the string escapes. A backslash at the very end, or before a character not
    // listed here, makes the whole value bad.
    std::string s;
    for (std::size_t i = 0; i < value.size(); i++) {
        if (value[i] != '\\') {
            s += value[i];
            continue;
        }
        if (++i >= value.size()) return false;
        switch (value[i]) {
        case 's': s += ' '; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case '\\': s += '\\'; break;
        default: return false;
        }
    }
    // Second pass: split the unescaped text at blanks. It must come second, as a backslash meant
    // for the quoting is itself doubled in the file: \\$ becomes \$ in the first pass and $ in
    // this one.
    args.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            i++;
            continue;
        }
        std::string a;
        if (s[i] == '"') {
            // The loop has no condition of its own: it leaves at the closing quote, and text that
            // ends before one is refused.
            for (i++;; i++) {
                if (i >= s.size()) return false;
                if (s[i] == '"') break;
                if (s[i] == '\\') {
                    // i now stands on the escaped character, which the common line below appends.
                    // A quote reached this way does not end the argument.
                    if (++i >= s.size() || std::string("\"`$\\").find(s[i]) == std::string::npos) return false;
                }
                // "%%" is read as one percent sign. A single one would be a field code, which
                // these tests do not expect in a quoted argument.
                if (s[i] == '%') {
                    if (++i >= s.size() || s[i] != '%') return false;
                }
                a += s[i];
            }
            i++;
        } else {
            while (i < s.size() && s[i] != ' ') {
                // These characters are reserved outside quotes, so meeting one here means that the
                // argument should have been quoted.
                if (std::string("\"'\\><~|&;$*?#()`").find(s[i]) != std::string::npos) return false;
                a += s[i++];
            }
        }
        args.push_back(a);
    }
    return true;
}

// ---- A conversation with the stand-in -------------------------------------------------------------------
WORD g_status;
// Also the flag for an answer: exec clears it and waits until CLIENTPROC has set it again.
HWND g_answer;
// Answers to both WM_DDE_INITIATE and WM_DDE_EXECUTE arrive here. The low word of lParam is a
// status only for the second, as an answer to WM_DDE_INITIATE carries atoms there.
LRESULT CLIENTPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DDE_ACK) {
        g_answer = (HWND)wParam;
        g_status = LOWORD(lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Each test gets a newly started Program Manager and an open DDE conversation with it. The XDG
// variables point below the fixture's root, so the menu files the tests look for are kept apart
// from the user's own.
class Stand_in : public DriveFixture {
  protected:
    HWND client = nullptr, server = nullptr;
    std::string xdg_config, xdg_data;

    void SetUp() override {
        DriveFixture::SetUp();
        xdg_config = root + "/xdg-config";
        xdg_data = root + "/xdg-data";
        setenv("XDG_CONFIG_HOME", xdg_config.c_str(), 1);
        setenv("XDG_DATA_HOME", xdg_data.c_str(), 1);
        kv::display::use_headless();
        kv::user::reset();
        WNDCLASS wc{};
        wc.lpfnWndProc = CLIENTPROC;
        wc.lpszClassName = "TestClient";
        ASSERT_TRUE(RegisterClass(&wc));
        client = CreateWindow("TestClient", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // A result above 31 means success, and WinExec gives 33 here. The start has to come before
        // the broadcast, which needs a window that can answer it.
        ASSERT_GT(WinExec("PROGMAN", SW_SHOWNORMAL), 31u);
        ATOM app = GlobalAddAtom("PROGMAN"), topic = GlobalAddAtom("PROGMAN");
        g_answer = nullptr;
        // The broadcast is sent and not posted, so the answer is in g_answer by the time it
        // returns and no message loop is needed. The atoms have done their work then and can be
        // deleted.
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)client, MAKELPARAM(app, topic));
        GlobalDeleteAtom(app);
        GlobalDeleteAtom(topic);
        server = g_answer;
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(server, kv::progman::window());
    }
    void TearDown() override {
        kv::user::reset();
        DriveFixture::TearDown();
    }
    // Sends one command string the way a DDE client does and returns the status word of the
    // answer. The text travels with its final zero in a global memory block, whose handle goes
    // into the high word of lParam.
    WORD exec(const std::string& text) {
        HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, (DWORD)text.size() + 1);
        std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
        g_answer = nullptr;
        EXPECT_TRUE(PostMessage(server, WM_DDE_EXECUTE, (WPARAM)client, MAKELPARAM(0, (WORD)(std::uintptr_t)h)));
        MSG m;
        // Client and server windows share this thread, so the loop delivers the command to one and
        // the answer to the other. The filter takes DDE messages only and leaves the rest in the
        // queue.
        while (!g_answer && GetMessage(&m, nullptr, WM_DDE_FIRST, WM_DDE_LAST))
            DispatchMessage(&m);
        // The block is freed after the answer and not right after posting, because the server
        // reads the command only when the loop dispatches it.
        GlobalFree(h);
        return g_status;
    }
    // With the error_code a missing directory gives an empty list and no exception, so a test can
    // ask for files in a directory that was never made.
    std::vector<fs::path> files(const std::string& dir) {
        std::vector<fs::path> v;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir, ec)) v.push_back(e.path());
        return v;
    }
    static std::string read(const fs::path& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Returns the value of the first line that starts with k and an equals sign, or "" without
    // one. The newline in the search keeps "Exec" from matching inside "TryExec=". The skip is the
    // key plus two characters, the newline and the equals sign, so 6 for "Name".
    static std::string key(const std::string& text, const std::string& k) {
        std::size_t at = text.find("\n" + k + "=");
        if (at == std::string::npos) return "";
        at += k.size() + 2;
        return text.substr(at, text.find('\n', at) - at);
    }
    // Also true when the validator is not installed, so its verdict counts only on machines that
    // have it.
    static bool validates(const fs::path& p) {
        if (!fs::exists("/usr/bin/desktop-file-validate")) return true;
        std::string cmd = "/usr/bin/desktop-file-validate '" + p.string() + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
};

TEST_F(Stand_in, GroupsBecomeMenusAndItemsDesktopEntries) {
    // A directory name with blanks and characters a shell or the Exec format would take apart.
    std::string dir = c + "/My $HOME `x` 100%";
    make_dir(dir);
    make_file(dir + "/K.EXE", "#!/bin/sh\necho hi\n");
    ::chmod((dir + "/K.EXE").c_str(), 0755);
    // additem puts its item into the current group, so a group has to be created first.
    EXPECT_EQ(exec("[creategroup(Korvan for Windows)]"), DDE_FACK);
    EXPECT_EQ(exec("[additem(C:\\My $HOME `x` 100%\\K.EXE,\"Korvan; Exec=evil\",C:\\My $HOME `x` 100%\\,0)]"),
              DDE_FACK);
    auto entries = files(xdg_data + "/applications");
    ASSERT_EQ(entries.size(), 1u);
    std::string text = read(entries[0]);
    EXPECT_TRUE(validates(entries[0])) << text;
    EXPECT_EQ(key(text, "Name"), "Korvan; Exec=evil");
    // The title holds this text too, but within the Name line. Found after a newline, it would be
    // a second Exec key.
    EXPECT_EQ(text.find("\nExec=evil"), std::string::npos);
    std::vector<std::string> args;
    // Undoing the escapes and the quoting must give back the host path as a single argument, with
    // its blanks, $HOME, backquotes and percent sign unchanged.
    ASSERT_TRUE(exec_arguments(key(text, "Exec"), args)) << key(text, "Exec");
    EXPECT_EQ(args, (std::vector<std::string>{dir + "/K.EXE"}));
    EXPECT_EQ(key(text, "Terminal"), "true") << "a program without the window system runs in a terminal";

    auto menus = files(xdg_config + "/menus/applications-merged");
    ASSERT_EQ(menus.size(), 1u);
    std::string menu = read(menus[0]);
    // The menu refers to its item by the entry's file name without the directory, so the two files
    // have to agree on it.
    EXPECT_NE(menu.find("<Filename>" + entries[0].filename().string() + "</Filename>"), std::string::npos);
    auto directories = files(xdg_data + "/desktop-directories");
    ASSERT_EQ(directories.size(), 1u);
    EXPECT_TRUE(validates(directories[0]));
    EXPECT_EQ(key(read(directories[0]), "Name"), "Korvan for Windows");

    // progman.ini keeps the group.
    char name[64];
    GetPrivateProfileString("Groups", "Group1", "", name, sizeof name, "progman.ini");
    EXPECT_STREQ(name, "Korvan for Windows");

    // The same title again replaces the item; deletegroup removes every file.
    EXPECT_EQ(exec("[additem(C:\\My $HOME `x` 100%\\K.EXE,\"Korvan; Exec=evil\")]"), DDE_FACK);
    EXPECT_EQ(files(xdg_data + "/applications").size(), 1u);
    EXPECT_EQ(exec("[deletegroup(Korvan for Windows)]"), DDE_FACK);
    EXPECT_TRUE(files(xdg_data + "/applications").empty());
    EXPECT_TRUE(files(xdg_config + "/menus/applications-merged").empty());
    EXPECT_TRUE(files(xdg_data + "/desktop-directories").empty());
    GetPrivateProfileString("Groups", "Group1", "", name, sizeof name, "progman.ini");
    EXPECT_STREQ(name, "");
}

TEST_F(Stand_in, BadCommandsAreRefusedAndChangeNothing) {
    make_file(c + "/K.EXE", "#!/bin/sh\n");
    ::chmod((c + "/K.EXE").c_str(), 0755);
    // A string of several commands gets one status: the creategroup in front does not make up for
    // the additem that fails after it.
    struct {
        const char* text;
    } bad[] = {{"[additem(C:\\K.EXE,K)]"}, // no current group yet
               {"[creategroup(A]B)]"},
               {"[creategroup(x)]junk"},
               {"[creategroup(Ok)][additem(C:\\MISSING.EXE,M)]"}, // missing program
               {"[additem(C:\\K.EXE,\"T\",C:\\,notanumber)]"},
               {"[unknowncommand(1)]"},
               {"[showgroup(NoSuchGroup,1)]"}};
    for (auto& b : bad)
        EXPECT_EQ(exec(b.text), 0) << b.text;
    EXPECT_TRUE(files(xdg_data + "/applications").empty());
}

// Titles are values, so brackets, commas and quotes (in a quoted argument) are taken; deleteitem
// takes one item of the current group and leaves the others and the group.
TEST_F(Stand_in, QuotedTitlesAndDeleteItem) {
    make_file(c + "/K.EXE", "#!/bin/sh\n");
    ::chmod((c + "/K.EXE").c_str(), 0755);
    EXPECT_EQ(exec("[creategroup(\"G (1), [x]\")]"), 0) << "a group name cannot hold brackets";
    EXPECT_EQ(exec("[creategroup(\"G (1), x\")]"), DDE_FACK);
    // The quoted argument may hold brackets, commas and parentheses, and each doubled quote stands
    // for one, so the stored title is K [v3], "new" (x).
    EXPECT_EQ(exec("[additem(C:\\K.EXE,\"K [v3], \"\"new\"\" (x)\")]"), DDE_FACK);
    EXPECT_EQ(exec("[additem(C:\\K.EXE,\"Other\")]"), DDE_FACK);
    auto entries = files(xdg_data + "/applications");
    ASSERT_EQ(entries.size(), 2u);
    bool seen = false;
    // A directory is listed in no particular order, so both entries are searched for the title.
    for (auto& e : entries) seen = seen || key(read(e), "Name") == "K [v3], \"new\" (x)";
    EXPECT_TRUE(seen);
    EXPECT_EQ(exec("[deleteitem(\"K [v3], \"\"new\"\" (x)\")]"), DDE_FACK);
    entries = files(xdg_data + "/applications");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(key(read(entries[0]), "Name"), "Other");
    EXPECT_EQ(exec("[deleteitem(NoSuchItem)]"), 0);
    EXPECT_EQ(files(xdg_config + "/menus/applications-merged").size(), 1u);
    char items[8];
    GetPrivateProfileString("Group G (1), x", "Items", "", items, sizeof items, "progman.ini");
    // The ini file has to follow the deletion: two items were added and one was taken out.
    EXPECT_STREQ(items, "1");
}

TEST_F(Stand_in, ExitEndsTheConversation) {
    EXPECT_EQ(exec("[exitprogman(1)]"), DDE_FACK);
    MSG m;
    bool terminated = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_DDE_TERMINATE && m.hwnd == client) terminated = true;
        DispatchMessage(&m);
    }
    EXPECT_TRUE(terminated);
    EXPECT_EQ(kv::progman::window(), nullptr) << "the stand-in is gone once the queue is free";
    // WinExec cuts the first word down to its bare name in capitals: this path gives PROGMAN,
    // which starts. "sh -c true" gives SH, a name it does not know, so the result is 2.
    EXPECT_EQ(WinExec("C:\\WINDOWS\\progman.exe", SW_SHOWNORMAL) > 31, true) << "and can start again";
    EXPECT_EQ(WinExec("sh -c true", SW_SHOWNORMAL), 2u) << "no host program is started";
}

} // namespace
