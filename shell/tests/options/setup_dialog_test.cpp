// The Setup dialog, driven by the scripted user over a configuration directory of its own.
#include "../dialogs/dialog_fixture.h"
#include "resources/korvan30_ids.h"
#include "shell/setup_dialog.h"
#include "store/settings.h"
#include "win/keys.h"
#include "engine/program_records.h"
#include <cstdint>
#include <cstring>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

// Drives the Setup dialog with scripted clicks and typing and checks what it leaves behind: its
// return value, the record in g_settings, the current algorithm, the INI file and the messages or
// help topics asked for. Each test prepares the global state, queues its steps in a Script, hands
// that to a User and only then calls setup_dialog, whose steps must end by closing the dialog. The
// checks follow that call, and user.finished() shows that the script ran to its end. The record
// and the current algorithm are separate globals, so tests give them different values to tell
// which one the dialog reads or changes.
const char* const SETUP = "Setup";
const char* const BAD_EXTENSION =
    "Please enter a valid file extension:\n 3 characters or digits without a leading dot (.)";

// A stand-in for the main panel that notes the commands it gets.
struct FakePanel {
    // The window procedure is a static callback with no object at hand, so the list is shared by
    // all panels rather than held in one.
    static std::vector<int>& commands() {
        static std::vector<int> v;
        return v;
    }
    static LRESULT proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_COMMAND) commands().push_back(GET_WM_COMMAND_ID(wp, lp));
        return DefWindowProc(h, msg, wp, lp);
    }
    HWND hwnd;
    FakePanel() {
        // Empties the shared list, so that commands noted by an earlier panel do not count for
        // this one.
        commands().clear();
        WNDCLASS wc = {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "FakePanel";
        RegisterClass(&wc);
        hwnd = CreateWindow("FakePanel", "Panel", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    }
};

// Compares field by field, and EXT only up to its terminator, so leftover bytes behind a shorter
// extension make no difference. A field added to the record must be added here too, or a change to
// it goes unnoticed.
bool same_record(const SettingsRecord& a, const SettingsRecord& b) {
    return a.PBW == b.PBW && a.PBO == b.PBO && a.FWE == b.FWE && a.RED == b.RED && a.CDR == b.CDR &&
           a.DNW == b.DNW && a.UND == b.UND && a.HVE == b.HVE && a.NDW == b.NDW && a.NDC == b.NDC &&
           a.IMR == b.IMR && a.DEA == b.DEA && std::strcmp(a.EXT, b.EXT) == 0;
}

struct FlagBox {
    int control;
    // A pointer to member, so that one loop can read and set a different field of the record for
    // each row.
    std::int16_t SettingsRecord::*field;
    const char* key;
};
// Only the on/off fields belong here. DEA is set by a group of buttons and EXT by typed text, so
// they have tests of their own.
const FlagBox BOXES[] = {
    {ID_OPT_DNW, &SettingsRecord::DNW, "DNW"},          {ID_OPT_RED, &SettingsRecord::RED, "RED"},
    {ID_OPT_CDR, &SettingsRecord::CDR, "CDR"},          {ID_OPT_NDC, &SettingsRecord::NDC, "NDC"},
    {ID_OPT_NDW, &SettingsRecord::NDW, "NDW"},          {ID_OPT_UND, &SettingsRecord::UND, "UND"},
    {ID_OPT_FWE, &SettingsRecord::FWE, "FWE"},          {ID_OPT_IMR, &SettingsRecord::IMR, "IMR"},
    {ID_OPT_HVE, &SettingsRecord::HVE, "HVE"},          {ID_PROMPT_WIPE, &SettingsRecord::PBW, "PBW"},
    {ID_PROMPT_OVERWRITE, &SettingsRecord::PBO, "PBO"},
};

} // namespace

class SetupDialogTest : public DialogTest {
  protected:
    // Replaces the whole file: empty text leaves an empty INI without any stored settings. The
    // temporary stream closes at the end of the statement, so the text is on disk before a dialog
    // opens.
    void write_ini(const std::string& text) {
        std::ofstream(root / "config" / "windows" / "KORVAN30.INI") << text;
    }
};

TEST_F(SetupDialogTest, OkWithoutChangesKeepsTheRecordAndSelectsTheDefaultAlgorithm) {
    g_settings.DEA = 1;
    g_settings.UND = 1;
    g_settings.PBW = 0;
    SettingsRecord before = g_settings;
    // Differs from DEA on purpose. DES1 being checked then shows that the dialog follows the
    // record, and DES1 being current afterwards shows that OK applied it.
    set_current_algorithm(ALG_DES3);
    FakePanel panel;
    std::vector<int> checked;
    Script s;
    s.when(SETUP).call([&](HWND dlg) {
        // The ids found checked are kept in this order, so the expected list below must follow it.
        for (int id : {ID_ALG_SROTOR, ID_ALG_DES1, ID_ALG_DES2, ID_ALG_DES3, ID_OPT_UND, ID_PROMPT_WIPE})
            if (IsDlgButtonChecked(dlg, id)) checked.push_back(id);
        snapshot(SETUP, "setup_opened.png");
    });
    s.when(SETUP).click(IDOK);
    User user(s);
    EXPECT_EQ(setup_dialog(nullptr, panel.hwnd), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(checked, (std::vector<int>{ID_ALG_DES1, ID_OPT_UND}));
    EXPECT_TRUE(same_record(g_settings, before));
    EXPECT_EQ(current_algorithm(), ALG_DES1);
    EXPECT_EQ(FakePanel::commands(), std::vector<int>{341});
    EXPECT_EQ(ini_value("DEA"), "<none>"); // OK writes nothing
}

TEST_F(SetupDialogTest, EachBoxSetsItsFlag) {
    for (const FlagBox& b : BOXES) {
        g_settings = SettingsRecord{};
        // The click toggles the box, so the expected value depends on the default: a flag that
        // starts at 1 must end at 0, and one at 0 must end at 1.
        std::int16_t was = g_settings.*b.field;
        Script s;
        s.when(SETUP).click(b.control).click(IDOK);
        User user(s);
        setup_dialog(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << b.key << ": " << user.report();
        EXPECT_EQ(g_settings.*b.field, was ? 0 : 1) << b.key;
        // With the tested field put back, the copy must equal a fresh record. This catches a box
        // that also writes a neighbouring field.
        SettingsRecord other = g_settings;
        other.*b.field = was;
        EXPECT_TRUE(same_record(other, SettingsRecord{})) << b.key << " changed another field";
    }
}

TEST_F(SetupDialogTest, AlgorithmButtonsSetDefaultAndCurrentAlgorithm) {
    const struct {
        int button;
        int dea;
        Algorithm algorithm;
    } cases[] = {{ID_ALG_SROTOR, 0, ALG_SROTOR},
                 {ID_ALG_DES1, 1, ALG_DES1},
                 {ID_ALG_DES2, 2, ALG_DES2},
                 {ID_ALG_DES3, 3, ALG_DES3}};
    for (const auto& c : cases) {
        // Starts from a value other than the expected one, or a button without effect would pass:
        // the rows for 0, 1 and 2 start at 3, and the row for 3 starts at 0.
        g_settings.DEA = c.dea == 3 ? 0 : 3;
        set_current_algorithm(c.dea == 3 ? ALG_SROTOR : ALG_DES3);
        Script s;
        s.when(SETUP).click(c.button).click(IDOK);
        User user(s);
        setup_dialog(nullptr, nullptr);
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(g_settings.DEA, c.dea);
        EXPECT_EQ(current_algorithm(), c.algorithm);
    }
}

TEST_F(SetupDialogTest, ExtensionRulesOfOk) {
    const struct {
        const char* what;
        const char* typed;
        const char* ini; // KORVAN30.INI before
        bool refused;    // message 122, then Cancel
        const char* ext; // the record's extension afterwards
    } cases[] = {
        {"dot refused, Cancel restores the stored one", ".KV", "[KORVAN30]\nEXT=TXT\n", true, "TXT"},
        {"dot refused, Cancel restores KV3 without a stored one", ".KV", "", true, "KV3"},
        {"longer text cut to 3", "ABCDEF", "", false, "ABC"},
        {"lower case typed upper case", "zip", "", false, "ZIP"},
        {"empty accepted", "", "", false, ""},
        {"blank refused", "A B", "[KORVAN30]\nEXT=KV3\n", true, "KV3"},
    };
    for (const auto& c : cases) {
        write_ini(c.ini);
        g_settings = SettingsRecord{};
        // The messages pile up over the rows, so without this a refusal in one row would fail the
        // next accepted one.
        infos.clear();
        bool open_after_ok = false;
        Script s;
        // A box changed before the refused OK stays applied.
        s.when(SETUP).click(ID_OPT_UND).type(ID_EXTENSION, c.typed).click(IDOK);
        // A refused OK leaves the dialog open, so the script has to answer the message and then
        // leave by Cancel. That is why the result is 1 here and 0 for an accepted extension.
        if (c.refused) {
            s.when("Information").answer(IDOK);
            s.when(SETUP).call([&](HWND dlg) { open_after_ok = IsWindow(dlg); }).click(IDCANCEL);
        }
        User user(s);
        EXPECT_EQ(setup_dialog(nullptr, nullptr), c.refused ? 1 : 0) << c.what;
        EXPECT_TRUE(user.finished()) << c.what << ": " << user.report();
        EXPECT_STREQ(g_settings.EXT, c.ext) << c.what;
        EXPECT_EQ(g_settings.UND, 1) << c.what;
        if (c.refused) {
            EXPECT_TRUE(open_after_ok) << c.what;
            EXPECT_EQ(infos, std::vector<std::string>{BAD_EXTENSION}) << c.what;
        } else {
            EXPECT_TRUE(infos.empty()) << c.what;
        }
    }
}

TEST_F(SetupDialogTest, SaveWithAnInvalidExtensionWritesEverythingElse) {
    write_ini("[KORVAN30]\nEXT=TXT\nNDW=0\n");
    // Brings NDW=0 into the record, so the box opens unchecked and the click turns it to 1, the
    // value expected in the file.
    load_settings_record();
    bool open_after_save = false;
    Script s;
    s.when(SETUP).click(ID_OPT_NDW).type(ID_EXTENSION, ".K").click(ID_SETUP_SAVE);
    s.when("Information").answer(IDOK);
    s.when(SETUP).call([&](HWND dlg) { open_after_save = IsWindow(dlg); }).click(IDCANCEL);
    User user(s);
    setup_dialog(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(open_after_save);
    EXPECT_EQ(infos, std::vector<std::string>{BAD_EXTENSION});
    EXPECT_EQ(ini_value("EXT"), "TXT");
    EXPECT_EQ(ini_value("NDW"), "1");
    // The INI had no DEA line and no algorithm button was clicked, so this value can only come
    // from Save writing untouched settings as well.
    EXPECT_EQ(ini_value("DEA"), "3");
    for (const FlagBox& b : BOXES)
        EXPECT_NE(ini_value(b.key), "<none>") << b.key;
    EXPECT_STREQ(g_settings.EXT, "TXT"); // Cancel read it back
}

TEST_F(SetupDialogTest, SaveWithDes2ThenCancelKeepsTheCurrentAlgorithm) {
    write_ini("[KORVAN30]\nDEA=3\n");
    load_settings_record();
    // Neither the stored 3 nor the clicked DES2, so finding it unchanged at the end shows that
    // neither Save nor Cancel set the current algorithm.
    set_current_algorithm(ALG_SROTOR);
    Script s;
    s.when(SETUP).click(ID_ALG_DES2).type(ID_EXTENSION, "ARC").click(ID_SETUP_SAVE).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(setup_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(ini_value("DEA"), "2");
    EXPECT_EQ(ini_value("EXT"), "ARC");
    // Cancel after Save does not bring back the old 3: the record agrees with what was just saved,
    // though the dialog returns 1.
    EXPECT_EQ(g_settings.DEA, 2);
    EXPECT_STREQ(g_settings.EXT, "ARC");
    EXPECT_EQ(current_algorithm(), ALG_SROTOR);
    EXPECT_TRUE(infos.empty());
}

TEST_F(SetupDialogTest, CancelLeavesTheRecord) {
    // Makes the click below turn RED on, a change that the comparison would see if Cancel let it
    // through.
    g_settings.RED = 0;
    SettingsRecord before = g_settings;
    Script s;
    s.when(SETUP).click(ID_OPT_RED).click(ID_ALG_SROTOR).type(ID_EXTENSION, "NEW").click(IDCANCEL);
    User user(s);
    setup_dialog(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(same_record(g_settings, before));
}

TEST_F(SetupDialogTest, HelpTopic116) {
    Script s;
    s.when(SETUP).hold(VK_F1).click(ID_HELP).click(IDCANCEL);
    User user(s);
    setup_dialog(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    // One entry comes from the F1 step and one from the Help button; both must ask for the same
    // topic.
    EXPECT_EQ(help_topics, (std::vector<DWORD>{116, 116}));
}
