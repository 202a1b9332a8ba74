// The sample dialog of the compiled resource script, walked through by the scripted user, with a
// snapshot. Needs the sample resource set linked in (kv_resources_sample).
#include "test_support.h"
#include "resources/sample_ids.h"
#include <cstdlib>
#include <filesystem>

namespace {
using kv::scripted::Script;
using kv::scripted::User;
namespace hl = kv::display::headless;

// Runs a resource-defined dialog modally and checks that scripted input comes back through its
// dialog procedure. The test binds a made-up instance handle to the SAMPLE module, which lets
// DialogBox find the template. The procedure fills the controls at the start and copies their
// states into g_res when OK or Cancel arrives, since they no longer exist once DialogBox returns.
// The test clears g_res before the run and reads it afterwards.
HINSTANCE sample_instance() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x5A11));
}

struct Result {
    UINT radio2 = 0, check = 0;
    std::string name;
    std::vector<int> marked;
} g_res;

BOOL SAMPLEDLGPROC(HWND h, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        CheckRadioButton(h, IDC_RADIO1, IDC_RADIO2, IDC_RADIO1);
        for (const char* t : {"TEXTE\\BRIEF.TXT", "DATEN.DAT", "archiv.kv3", "Notes.doc"})
            SendDlgItemMessage(h, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // TRUE leaves the initial focus to the dialog manager.
        return TRUE;
    case WM_COMMAND:
        if (wp == IDOK || wp == IDCANCEL) {
            g_res.radio2 = IsDlgButtonChecked(h, IDC_RADIO2);
            g_res.check = IsDlgButtonChecked(h, IDC_CHECK);
            char b[64];
            GetDlgItemText(h, IDC_EDIT, b, sizeof b);
            g_res.name = b;
            int n = static_cast<int>(SendDlgItemMessage(h, IDC_LIST, LB_GETSELCOUNT, 0, 0));
            g_res.marked.assign(static_cast<size_t>(std::max(0, n)), -1);
            SendDlgItemMessage(h, IDC_LIST, LB_GETSELITEMS, static_cast<WPARAM>(n),
                               reinterpret_cast<LPARAM>(g_res.marked.data()));
            EndDialog(h, static_cast<int>(wp));
        }
        return TRUE;
    default: return FALSE;
    }
}

using kvtest::UserTest;

TEST_F(UserTest, SampleResourceDialogEndToEnd) {
    ASSERT_NE(RcFindModule("SAMPLE"), nullptr) << "the sample resource set is not linked into this test";
    RcBindInstance(sample_instance(), "SAMPLE");
    const char* bin = std::getenv("KV_BIN_DIR");
    // Without KV_BIN_DIR the snapshot goes below the system's temporary directory.
    std::filesystem::path dir = bin ? std::filesystem::path(bin) : std::filesystem::temp_directory_path();
    dir /= "user_snapshots";
    std::filesystem::create_directories(dir);
    std::string png = (dir / "sample_dialog.png").string();
    g_res = Result{};
    Script s;
    s.when("Sample Dialog")
        .click(IDC_RADIO2)
        .click(IDC_CHECK)
        .type(IDC_EDIT, "korvan")
        .select_lines(IDC_LIST, {0, 2})
        .call([&](HWND) {
            // The picture has to be taken inside the script, before Return closes the dialog. The
            // title finds the host window among those open.
            for (auto id : hl::windows()) {
                hl::WindowInfo info;
                if (hl::window_info(id, info) && info.title == "Sample Dialog") {
                    EXPECT_TRUE(hl::write_png(id, png));
                }
            }
        })
        .press(VK_RETURN);
    User user(s);
    int r = DialogBox(sample_instance(), MAKEINTRESOURCE(IDD_SAMPLE), nullptr, SAMPLEDLGPROC);
    ASSERT_TRUE(user.finished()) << user.report();
    // Return arrives as IDOK, and EndDialog passes it on as the result of DialogBox.
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g_res.radio2, 1u);
    EXPECT_EQ(g_res.check, 1u);
    EXPECT_EQ(g_res.name, "KORVAN"); // ES_UPPERCASE
    EXPECT_EQ(g_res.marked, (std::vector<int>{0, 2}));
    EXPECT_TRUE(std::filesystem::exists(png));
}

} // namespace
