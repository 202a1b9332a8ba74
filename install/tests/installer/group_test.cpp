// The program group: the DDE command sequence against a recording server, the command buffers, and
// Program Manager's window placement.
#include "fixture.h"
#include "win/dde.h"

#include <vector>

namespace {

// Record of one test's DDE traffic: the window procedure fills it and the test compares it once
// the calls under test have returned.
struct FakeServer {
    std::vector<std::string> commands;
    int initiates = 0;
    HWND hwnd = nullptr;
};
// The way from the window procedure to the current test's record. SetUp points it at the fixture's
// own member before the window exists, because the DDE cases use it without a null check.
FakeServer* g_server;

LRESULT FAKEPROGMANPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DDE_INITIATE: {
        char app[32] = "", topic[32] = "";
        GlobalGetAtomName(LOWORD(lParam), app, sizeof app);
        GlobalGetAtomName(HIWORD(lParam), topic, sizeof topic);
        // Counted before the names are compared, so attempts to reach other servers count too; a
        // test that expects 0 shows that no conversation was even tried.
        g_server->initiates++;
        // Silence is how DDE refuses: without an acknowledgement the client finds no server. The
        // acknowledgement is sent rather than posted, so the client has it before its own initiate
        // call returns.
        if (lstrcmpi(app, "PROGMAN") == 0 && lstrcmpi(topic, "PROGMAN") == 0)
            SendMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)hwnd, MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
        return 0;
    }
    case WM_DDE_EXECUTE: {
        // For an execute message the high word of lParam is the handle of the memory holding the
        // command text.
        HGLOBAL mem = (HGLOBAL)(std::uintptr_t)HIWORD(lParam);
        const char* p = (const char*)GlobalLock(mem);
        // The text is copied while the memory is locked. A failed lock leaves a marker in the
        // list, so that the comparison fails visibly.
        g_server->commands.push_back(p ? p : "<no memory>");
        GlobalUnlock(mem);
        // Posted, as DDE wants for everything after the initiation, with the same handle handed
        // back so that the client can tell which command was accepted.
        PostMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)hwnd, MAKELPARAM(DDE_FACK, HIWORD(lParam)));
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Groups : public InstallerTest {
  protected:
    FakeServer server;
    void SetUp() override {
        // The base goes first: it resets the window session and starts DDE, and the class and
        // window made below belong to that new session.
        InstallerTest::SetUp();
        g_server = &server;
        WNDCLASS wc{};
        wc.lpfnWndProc = FAKEPROGMANPROC;
        wc.lpszClassName = "FakeProgman";
        ASSERT_TRUE(RegisterClass(&wc));
        server.hwnd = CreateWindow("FakeProgman", "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_TRUE(server.hwnd);
        // Relative program names in the scripts are expected under this directory: KORVAN30.EXE is
        // sent as C:\KORVAN\KORVAN30.EXE.
        set_dir(g_installDir, sizeof g_installDir, "C:\\KORVAN");
    }
};

// The name becomes the suffix of the test's name, so it may hold only letters, digits and
// underscores.
struct GroupCase {
    const char* name;
    std::string script;
    std::vector<std::string> commands;
};
class GroupCommands : public Groups, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupCommands, AreSentInOrder) {
    script(GetParam().script);
    EXPECT_EQ(buildGroups(nullptr), 1);
    // The whole list is compared, so a command that is missing, extra or out of order fails the
    // case.
    EXPECT_EQ(server.commands, GetParam().commands);
    EXPECT_TRUE(IsWindowEnabled(server.hwnd)) << "enabled again at the end";
}

// The second field of a group line decides the ending: "x" brings the group up with creategroup,
// no field gives showgroup(...,2), an empty one gives both. These endings come after the items of
// all groups. An item without an icon field gets the install directory and index 0, and an icon
// path keeps only its file name: ICONS\K.ICO becomes C:\KORVAN\K.ICO.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupCommands,
    ::testing::Values(
        GroupCase{"KeepOpen",
                  "[Gruppe]\nKorvan,x\n[Korvan]\n\"Korvan\",KORVAN30.EXE,KORVAN30.EXE,0\n",
                  {"[deletegroup(Korvan)]", "[creategroup(Korvan for Windows)]",
                   "[additem(C:\\KORVAN\\KORVAN30.EXE,\"Korvan\",C:\\KORVAN\\KORVAN30.EXE,0)]",
                   "[creategroup(Korvan)]", "[exitprogman(1)]"}},
        GroupCase{"Minimised",
                  "[Gruppe]\nKorvan\n[Korvan]\n\"Korvan\",KORVAN30.EXE,KORVAN30.EXE,0\n",
                  {"[deletegroup(Korvan)]", "[creategroup(Korvan for Windows)]",
                   "[additem(C:\\KORVAN\\KORVAN30.EXE,\"Korvan\",C:\\KORVAN\\KORVAN30.EXE,0)]",
                   "[showgroup(Korvan,2)]", "[exitprogman(1)]"}},
        GroupCase{"IconDefaultsAndProgramDirectoryDropped",
                  "[Gruppe]\nKorvan,\n[Korvan]\nTools,BIN\\KORVAN30.EXE\nIcon,A.EXE,ICONS\\K.ICO,3\n",
                  {"[deletegroup(Korvan)]", "[creategroup(Korvan for Windows)]",
                   "[additem(C:\\KORVAN\\KORVAN30.EXE,\"Tools\",C:\\KORVAN\\,0)]",
                   "[additem(C:\\KORVAN\\A.EXE,\"Icon\",C:\\KORVAN\\K.ICO,3)]",
                   // An empty field 2 shows the group minimised and still counts as the one to bring up.
                   "[showgroup(Korvan,2)]", "[creategroup(Korvan)]", "[exitprogman(1)]"}},
        GroupCase{"MissingItemSectionAndTwoGroups",
                  "[Gruppe]\nOne\nTwo,x\n[Two]\nT,T.EXE\n",
                  {"[deletegroup(One)]", "[creategroup(Korvan for Windows)]", "[deletegroup(Two)]",
                   "[creategroup(Korvan for Windows)]", "[additem(C:\\KORVAN\\T.EXE,\"T\",C:\\KORVAN\\,0)]",
                   "[showgroup(One,2)]", "[creategroup(Two)]", "[exitprogman(1)]"}},
        // Texts holding characters of the command language go in double quotes, so that every item
        // is sent and none ends its command early.
        GroupCase{"CommandCharactersQuoted",
                  "[Gruppe]\n\"K(1),[x]\",x\n[K(1),[x]]\n\"A]B\",A.EXE\nP,\"P(1).EXE\"\n\"a, b\",\"C,D.EXE\"\nOk,C.EXE\n",
                  {"[deletegroup(\"K(1),[x]\")]", "[creategroup(Korvan for Windows)]",
                   "[additem(C:\\KORVAN\\A.EXE,\"A]B\",C:\\KORVAN\\,0)]",
                   "[additem(\"C:\\KORVAN\\P(1).EXE\",\"P\",C:\\KORVAN\\,0)]",
                   "[additem(\"C:\\KORVAN\\C,D.EXE\",\"a, b\",C:\\KORVAN\\,0)]",
                   "[additem(C:\\KORVAN\\C.EXE,\"Ok\",C:\\KORVAN\\,0)]", "[creategroup(\"K(1),[x]\")]",
                   "[exitprogman(1)]"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Groups, WithoutGroupListOnlyTheWindowPlacementIsWritten) {
    script("[Daten]\nDir=C:\\KORVAN\n");
    // An old value is planted first, so the check below proves that it is replaced, not merely
    // filled in when absent.
    WritePrivateProfileString("Settings", "Window", "old", "progman.ini");
    EXPECT_EQ(buildGroups(nullptr), 0);
    EXPECT_EQ(server.initiates, 0);
    EXPECT_TRUE(server.commands.empty());
    char value[64];
    GetPrivateProfileString("Settings", "Window", "", value, sizeof value, "progman.ini");
    EXPECT_STREQ(value, "102 76 922 616 1") << "the headless screen is 1024 x 768";
}

// The item command has 200 bytes: with a long install directory and a long title it would not fit,
// so it is not sent (nothing is cut or overrun); a short item still goes.
TEST_F(Groups, CommandLongerThanItsBufferIsNotSent) {
    // The directory is 60 characters long. The first item's command comes to 244 characters with
    // its title of 100, while the one for "Ok" comes to 146 and fits.
    std::string dir = "C:\\" + std::string(57, 'D');
    set_dir(g_installDir, sizeof g_installDir, dir.c_str());
    script("[Gruppe]\nKorvan,x\n[Korvan]\n\"" + std::string(100, 'T') + "\",B.EXE\nOk,C.EXE\n");
    std::string said;
    kv::scripted::Script s;
    // The text is taken while the box is still open; the answer then closes it.
    s.when("Install Error").call([&](HWND) { said = kv::scripted::describe_active(); }).answer(IDOK);
    kv::scripted::User user(s);
    // A refused item does not make the whole call fail: the result is still 1.
    EXPECT_EQ(buildGroups(nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_NE(said.find(std::string(100, 'T') + " into the program group: its command would be too long"),
              std::string::npos)
        << "the item is named: " << said;
    std::vector<std::string> items;
    // Only the item commands matter here; the group commands around them are left out.
    for (auto& c : server.commands)
        if (c.rfind("[additem(", 0) == 0) items.push_back(c);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], "[additem(" + dir + "\\C.EXE,\"Ok\"," + dir + "\\,0)]");
}

// A control character cannot be carried in a command, quoted or not: that item is refused with a
// message naming it, and the others are sent.
TEST_F(Groups, ControlCharacterIsRefusedWithAMessage) {
    script("[Gruppe]\nKorvan,x\n[Korvan]\n\"Tab\there\",T.EXE\nOk,C.EXE\n");
    std::string said;
    kv::scripted::Script s;
    s.when("Install Error").call([&](HWND) { said = kv::scripted::describe_active(); }).answer(IDOK);
    kv::scripted::User user(s);
    EXPECT_EQ(buildGroups(nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    // The message shows the tab as a question mark.
    EXPECT_NE(said.find("Tab?here into the program group: the name holds a control character"), std::string::npos)
        << said;
    std::vector<std::string> items;
    for (auto& c : server.commands)
        if (c.rfind("[additem(", 0) == 0) items.push_back(c);
    EXPECT_EQ(items, (std::vector<std::string>{"[additem(C:\\KORVAN\\C.EXE,\"Ok\",C:\\KORVAN\\,0)]"}));
}

TEST_F(Groups, UnknownServerIsNotFoundAndNothingIsSent) {
    EXPECT_EQ(ddeConnect("NOSUCH", "NOSUCH"), nullptr) << "WinExec starts no program of that name";
    // A null connection yields 0, so the failed result of ddeConnect can be passed on.
    EXPECT_EQ(ddeExec(nullptr, "[x()]"), 0);
    EXPECT_TRUE(server.commands.empty());
}

// The tenth is rounded down before use: 768 gives 76, and the bottom is 768 - 2 * 76 = 616, where
// a fifth taken directly (153) would give 615.
TEST(ProgmanWindow, TenthMarginsAndAFifthBelow) {
    char text[64];
    progmanWindowText(640, 480, text, sizeof text);
    EXPECT_STREQ(text, "64 48 576 384 1");
    progmanWindowText(1024, 768, text, sizeof text);
    EXPECT_STREQ(text, "102 76 922 616 1");
}

// The first command needs 17 characters and a terminator, too many for 16 bytes; the second needs
// 14 bytes in all. A refusal also empties the buffer, which is why it starts as "junk".
TEST(Commands, FormatRefusesWhatDoesNotFit) {
    char buf[16] = "junk";
    EXPECT_EQ(formatCommand(buf, sizeof buf, "[a(%s)]", "0123456789AB"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(formatCommand(buf, sizeof buf, "[a(%s)]", "01234567"), 1);
    EXPECT_STREQ(buf, "[a(01234567)]");
}

} // namespace
