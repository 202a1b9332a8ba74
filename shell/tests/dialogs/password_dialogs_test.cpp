// The three password dialogs, driven by the scripted user.
#include "dialog_fixture.h"
#include "platform/testing/memory_search.h"
#include "resources/korvan30_ids.h"
#include "shell/password_dialogs.h"
#include "win/keys.h"
#include "win/resources.h"
#include "engine/program_records.h"
#include <cctype>
#include <cstring>

using kv::scripted::Script;
using kv::scripted::User;

namespace {

// The captions double as selectors: each script step names the window it acts on by its title, and
// snapshot() finds the framebuffer by the same text. A changed caption must be changed here too,
// or the steps no longer match.
const char* const ENCRYPT = "Encryption Password";
const char* const DECRYPT = "Password for Decryption";
const char* const DEFAULTS = "Default User Passwords";

// Takes an explicit length, so the terminator and the zero padding take part in the comparison. A
// plain conversion would stop at the first zero and miss bytes left behind a short key.
std::string bytes(const char* buffer, size_t n) {
    return std::string(buffer, n);
}

// A window standing for the main panel: notes the commands it receives.
std::vector<WPARAM> panel_commands;
// The command is noted and still handed to DefWindowProc, so the window otherwise behaves like an
// ordinary one.
LRESULT PANELPROC(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) panel_commands.push_back(wp);
    return DefWindowProc(h, msg, wp, lp);
}
HWND make_panel() {
    WNDCLASS wc{};
    wc.lpfnWndProc = PANELPROC;
    wc.lpszClassName = "PanelStandIn";
    RegisterClass(&wc);
    // The vector outlives a single test, so it is emptied before the window exists; from then on
    // it holds only what this window receives. The caller destroys the window.
    panel_commands.clear();
    return CreateWindow("PanelStandIn", "Korvan for Windows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                        nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// How OK is given: by the button, or Enter in one of the two fields.
enum How { CLICK_OK, ENTER_IN_PASSWORD, ENTER_IN_CONFIRMATION };

// One row of the table below: what is typed, how OK is given, and what must come of it. With
// result 0 the key buffers are compared and focus is ignored; with -1 it is the other way round.
struct OkCase {
    const char* name;
    Algorithm algorithm;
    std::string password, confirmation;
    How how;
    int result;         // 0 closed with OK, -1 still open (then cancelled: 1)
    const char* info;   // Information box text, "" for none
    int focus;          // focus after the OK when the dialog stays
    // The empty defaults let the refused rows leave the key buffers out. An accepted row has to
    // give all three at their full sizes of 9, 17 and 25 bytes.
    std::string des1 = {}, des2 = {}, des3 = {}; // key buffers after an accepted OK (full sizes)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const OkCase& c, std::ostream* os) {
    *os << c.name;
}

class EncryptOk : public DialogTest, public ::testing::WithParamInterface<OkCase> {};

// Turns a row into a script, runs the real dialog under it, then checks the return value, the key
// buffers or the focus, and the Information box. The script must be complete before the call,
// because the dialog returns only once it is closed.
TEST_P(EncryptOk, Case) {
    const OkCase& c = GetParam();
    set_current_algorithm(c.algorithm);
    // focus_id() gives -1 when the focus is outside the dialog, so -2 still tells that the
    // callback below never ran.
    int focus = -2;
    Script s;
    s.when(ENCRYPT);
    // An empty text is not typed at all, so the field stays as the dialog opened it.
    if (!c.password.empty()) s.type(ID_PASSWORD, c.password);
    if (!c.confirmation.empty()) s.type(ID_CONFIRMATION, c.confirmation);
    switch (c.how) {
    case CLICK_OK: s.click(IDOK); break;
    // The click puts the focus into the field first, since Enter acts on the control that has it
    // and the last typing may have gone to the other field.
    case ENTER_IN_PASSWORD: s.click(ID_PASSWORD).press(VK_RETURN); break;
    case ENTER_IN_CONFIRMATION: s.click(ID_CONFIRMATION).press(VK_RETURN); break;
    }
    // The box comes up while the OK is still being handled, so its answer has to stand between the
    // OK and the next step on the dialog.
    if (c.info[0]) s.when("Information").answer(IDOK);
    // After a refusal the dialog is still open. The focus is read before Cancel, which then ends
    // the call with 1; without this step nothing would close the dialog.
    if (c.result != 0) s.when(ENCRYPT).call([&](HWND dlg) { focus = focus_id(dlg); }).click(IDCANCEL);
    User user(s);
    int r = encrypt_password_dialog(nullptr, nullptr);
    EXPECT_TRUE(user.finished()) << user.report();
    if (c.result == 0) {
        EXPECT_EQ(r, 0);
        // The lengths are 8, 16 and 24 key characters plus one terminator, so a key that overran
        // its size would show in the last byte.
        EXPECT_EQ(bytes(g_keys.des1, 9), c.des1);
        EXPECT_EQ(bytes(g_keys.des2, 17), c.des2);
        EXPECT_EQ(bytes(g_keys.des3, 25), c.des3);
        EXPECT_EQ(current_algorithm(), c.algorithm);
    } else {
        EXPECT_EQ(r, 1);
        EXPECT_EQ(focus, c.focus);
    }
    if (c.info[0]) {
        // The assertion stops the test when no box came, so infos[0] is never read from an empty
        // vector.
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0], c.info);
    } else {
        // The streamed text is evaluated only when the check fails, and then infos has at least
        // one entry.
        EXPECT_TRUE(infos.empty()) << infos[0];
    }
}

// Fills s up to n bytes with zeros: padded("abcde", 17) is five letters and twelve zeros. s must
// not be longer than n, or the unsigned subtraction wraps round and the string constructor throws.
static std::string padded(const std::string& s, size_t n) {
    return s + std::string(n - s.size(), '\0');
}
// Longer than the largest key, so that the cuts show: the first 8 characters end in h, the first
// 24 in x.
static const std::string P30 = "abcdefghijklmnopqrstuvwxyz0123"; // 30 characters

INSTANTIATE_TEST_SUITE_P(
    Passwords, EncryptOk,
    ::testing::Values(
        OkCase{"EmptyPassword", ALG_DES1, "", "", CLICK_OK, -1, "Password expected !", ID_PASSWORD},
        OkCase{"EmptyPasswordWithConfirmation", ALG_DES1, "", "x", CLICK_OK, -1, "Password expected !", ID_PASSWORD},
        OkCase{"Mismatch", ALG_DES3, "secret", "secreT", CLICK_OK, -1, "Passwords doesn't match !", ID_PASSWORD},
        OkCase{"EnterInPasswordMovesToConfirmation", ALG_DES3, "secret", "", ENTER_IN_PASSWORD, -1, "",
               ID_CONFIRMATION},
        OkCase{"EnterInEmptyConfirmationIsAMismatch", ALG_DES3, "secret", "", ENTER_IN_CONFIRMATION, -1,
               "Passwords doesn't match !", ID_PASSWORD},
        OkCase{"ThirtyCharactersForDesI", ALG_DES1, P30, P30, CLICK_OK, 0, "", 0, padded(P30.substr(0, 8), 9),
               padded("", 17), padded(P30.substr(0, 24), 25)},
        OkCase{"OnlyTheFirst24AreCompared", ALG_DES3, P30, P30.substr(0, 24) + "XYZ", ENTER_IN_CONFIRMATION, 0, "",
               0, padded("", 9), padded("", 17), padded(P30.substr(0, 24), 25)},
        OkCase{"ShortDesIIKeyIsZeroPadded", ALG_DES2, "abcde", "abcde", CLICK_OK, 0, "", 0, padded("", 9),
               padded("abcde", 17), padded("abcde", 25)},
        OkCase{"SRotorTakesTheDesIBuffer", ALG_SROTOR, "rotor key", "rotor key", CLICK_OK, 0, "", 0,
               padded("rotor ke", 9), padded("", 17), padded("rotor key", 25)}),
    [](const ::testing::TestParamInfo<OkCase>& i) { return std::string(i.param.name); });

TEST_F(DialogTest, MakeKeyForDesIIIShowsOneKeyThatOkAccepts) {
    set_current_algorithm(ALG_DES3);
    std::string random, password, confirmation;
    int focus = -1;
    Script s;
    // All values are read in one callback after the key is made and before OK, while the dialog
    // still exists; text_of() and focus_id() need a live window.
    s.when(ENCRYPT).click(ID_MAKE_KEY).call([&](HWND dlg) {
        random = text_of(dlg, ID_RANDOM);
        password = text_of(dlg, ID_PASSWORD);
        confirmation = text_of(dlg, ID_CONFIRMATION);
        focus = focus_id(dlg);
        snapshot(ENCRYPT, "encryption_password_make_key.png");
    });
    // No control is clicked first: Enter accepts the key because Make Key has left the focus on
    // OK, which is checked further down.
    s.when(ENCRYPT).press(VK_RETURN);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(random.size(), 24u);
    for (char ch : random)
        EXPECT_TRUE(std::isalnum((unsigned char)ch)) << random;
    EXPECT_EQ(password, random);
    EXPECT_EQ(confirmation, random);
    EXPECT_EQ(focus, IDOK);
    EXPECT_EQ(std::string(g_keys.des3), random);
}

TEST_F(DialogTest, MakeKeyLengthFollowsTheAlgorithm) {
    for (auto [alg, button, length] : {std::tuple{ALG_SROTOR, ID_ALG_SROTOR, 8}, std::tuple{ALG_DES1, ID_ALG_DES1, 8},
                                       std::tuple{ALG_DES2, ID_ALG_DES2, 16}}) {
        // An accepted dialog leaves its algorithm current, so each round starts again from DES
        // III. The check after OK can then pass only through the button clicked in this round.
        set_current_algorithm(ALG_DES3);
        std::string random;
        Script s;
        s.when(ENCRYPT).click(button).click(ID_MAKE_KEY).call([&](HWND dlg) { random = text_of(dlg, ID_RANDOM); });
        s.when(ENCRYPT).click(IDOK);
        User user(s);
        EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 0);
        EXPECT_TRUE(user.finished()) << user.report();
        EXPECT_EQ(random.size(), (size_t)length) << button;
        EXPECT_EQ(current_algorithm(), alg);
        const char* key = alg == ALG_DES2 ? g_keys.des2 : g_keys.des1;
        EXPECT_EQ(std::string(key), random);
    }
}

TEST_F(DialogTest, AlgorithmButtonEmptiesTheFieldsAndCancelRestoresTheAlgorithm) {
    set_current_algorithm(ALG_DES1);
    bool checked_at_open = false;
    int focus_at_open = -1;
    std::string random, password;
    Algorithm during = ALG_DES1;
    Script s;
    s.when(ENCRYPT).call([&](HWND dlg) {
        checked_at_open = IsDlgButtonChecked(dlg, ID_ALG_DES1);
        focus_at_open = focus_id(dlg);
    });
    // The key is made first so that the fields are full when the algorithm changes; otherwise
    // finding them empty would prove nothing.
    s.when(ENCRYPT).click(ID_MAKE_KEY).click(ID_ALG_DES2).call([&](HWND dlg) {
        random = text_of(dlg, ID_RANDOM);
        // Joining the two texts lets one comparison cover both fields: the result is empty only if
        // both are.
        password = text_of(dlg, ID_PASSWORD) + text_of(dlg, ID_CONFIRMATION);
        // The button changes the program's algorithm at once, not at OK. That is why Cancel has
        // something to put back.
        during = current_algorithm();
    });
    s.when(ENCRYPT).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(checked_at_open);
    EXPECT_EQ(focus_at_open, ID_PASSWORD);
    EXPECT_EQ(during, ALG_DES2);
    EXPECT_EQ(random, "");
    EXPECT_EQ(password, "");
    // The panel still shows DES I; so the program keeps it.
    EXPECT_EQ(current_algorithm(), ALG_DES1);
}

TEST_F(DialogTest, GoodPasswordTellsThePanelToShowTheAlgorithm) {
    HWND panel = make_panel();
    Script s;
    s.when(ENCRYPT).click(ID_ALG_SROTOR).type(ID_PASSWORD, "pw").type(ID_CONFIRMATION, "pw").click(IDOK);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, panel), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    // Other commands may arrive as well, so just this one is counted, and it must come exactly
    // once.
    EXPECT_EQ(std::count(panel_commands.begin(), panel_commands.end(), (WPARAM)CMD_SHOW_ALGORITHM), 1);
    EXPECT_EQ(current_algorithm(), ALG_SROTOR);
    DestroyWindow(panel);
}

TEST_F(DialogTest, DefaultWithoutStoredPasswordsFillsNothingAndOkWantsAPassword) {
    // The test's own configuration directory holds no stored passwords, so current and stored
    // defaults are equally empty and there is no difference to warn about.
    load_default_passwords(); // no DUK, DU2, DU3
    // The question marks tell a callback that never ran from fields that were really found empty.
    std::string password = "?", confirmation = "?";
    int focus = -1;
    Script s;
    s.when(ENCRYPT).click(ID_DEFAULT_PASSWORD).call([&](HWND dlg) {
        password = text_of(dlg, ID_PASSWORD);
        confirmation = text_of(dlg, ID_CONFIRMATION);
        focus = focus_id(dlg);
    });
    s.when(ENCRYPT).click(IDOK);
    s.when("Information").answer(IDOK);
    s.when(ENCRYPT).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_EQ(password, "");
    EXPECT_EQ(confirmation, "");
    // Default moves the focus to OK even when it had nothing to fill in.
    EXPECT_EQ(focus, IDOK);
    ASSERT_EQ(infos.size(), 1u); // no warning 132, only message 1
    EXPECT_EQ(infos[0], "Password expected !");
}

// The Default User Passwords dialog changes the defaults; "&Default" then warns exactly when they were
// taken with OK and not saved.
TEST_F(DialogTest, DefaultWarnsAfterOkWithoutSaveAndNotAfterSave) {
    struct Step {
        int button; // OK or Save in the Default User Passwords dialog
        const char* des3;
        bool warns;
    } steps[] = {{ID_SAVE_DEFAULTS, "saved triple", false}, {IDOK, "unsaved triple", true}};
    // The order of the two steps matters. Save first makes current and stored equal; then OK
    // changes only the current triple password, so "unsaved triple" stands against the stored
    // "saved triple" and the warning is due.
    for (const Step& step : steps) {
        infos.clear();
        Script s;
        s.when(DEFAULTS).type(ID_DEFAULT_8, "single").type(ID_DEFAULT_16, "double").type(ID_DEFAULT_24, step.des3);
        s.click(step.button);
        // Save leaves the dialog open, so Cancel has to close it, and the result is 1 although the
        // passwords were stored. OK closes it by itself with 0.
        if (step.button != IDOK) s.when(DEFAULTS).click(IDCANCEL);
        User user(s);
        EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), step.button == IDOK ? 0 : 1);
        EXPECT_TRUE(user.finished()) << user.report();

        set_current_algorithm(ALG_DES3);
        std::string shown;
        Script e;
        e.when(ENCRYPT).click(ID_DEFAULT_PASSWORD);
        // The warning appears during the click on Default, before the field can be read, so its
        // answer belongs between the two steps on the dialog.
        if (step.warns) e.when("Information").answer(IDOK);
        e.when(ENCRYPT).call([&](HWND dlg) { shown = text_of(dlg, ID_PASSWORD); }).click(IDOK);
        User user2(e);
        EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 0);
        EXPECT_TRUE(user2.finished()) << user2.report();
        // The warning does not hold the password back: the current default is filled in and
        // accepted in both steps.
        EXPECT_EQ(shown, step.des3);
        EXPECT_EQ(std::string(g_keys.des3), step.des3);
        if (step.warns) {
            ASSERT_EQ(infos.size(), 1u);
            EXPECT_EQ(infos[0], "!! Danger !!\nThe current user passwort is different from the saved password !");
        } else {
            EXPECT_TRUE(infos.empty()) << infos[0];
        }
    }
}

TEST_F(DialogTest, DefaultForSRotorIsTheDesIDefault) {
    // Current and stored are set alike so that no warning comes between. The different DES III
    // text would show up if the wrong default were taken.
    std::strcpy(g_defaults.current.des1, "eight888");
    std::strcpy(g_defaults.stored.des1, "eight888");
    std::strcpy(g_defaults.current.des3, "other");
    std::strcpy(g_defaults.stored.des3, "other");
    set_current_algorithm(ALG_SROTOR);
    Script s;
    s.when(ENCRYPT).click(ID_DEFAULT_PASSWORD).click(IDOK);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_STREQ(g_keys.des1, "eight888");
    EXPECT_TRUE(infos.empty());
}

TEST_F(DialogTest, MissingWarningTextGivesMessage203AndLeavesTheFocus) {
    // Only the current password is changed while the stored one stays empty from SetUp, so the
    // click on Default has to warn.
    std::strcpy(g_defaults.current.des3, "changed");
    auto real = g_string_loader;
    // Only string 132 fails to load. The other texts still come from the resources, among them the
    // error message that takes its place.
    g_string_loader = [](UINT id, char* b, int n) { return id == 132 ? 0 : LoadString(nullptr, id, b, n); };
    int focus = -1;
    Script s;
    s.when(ENCRYPT).click(ID_PASSWORD).click(ID_DEFAULT_PASSWORD);
    s.when("Information").answer(IDOK);
    s.when(ENCRYPT).call([&](HWND dlg) { focus = focus_id(dlg); }).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 1);
    // Put back before the checks, because a failed ASSERT leaves the test at once and the replaced
    // loader would stay for the tests after it.
    g_string_loader = real;
    EXPECT_TRUE(user.finished()) << user.report();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "Error loading string ressource !");
    EXPECT_EQ(focus, ID_DEFAULT_PASSWORD); // where the click left it, not moved on to OK
}

TEST_F(DialogTest, HeldF1ShowsTheDialogsTopic) {
    struct {
        int (*open)(HINSTANCE, HWND);
        const char* caption;
        DWORD topic;
    } cases[] = {{encrypt_password_dialog, ENCRYPT, HELP_PASSWORDS},
                 {decrypt_password_dialog, DECRYPT, HELP_PASSWORDS},
                 {default_passwords_dialog, DEFAULTS, HELP_DEFAULT_PASSWORDS}};
    for (auto& c : cases) {
        help_topics.clear();
        Script s;
        // The key is still down when Cancel is clicked, so the poll can see it as long as the
        // dialog is open.
        s.when(c.caption).hold(VK_F1).click(IDCANCEL);
        User user(s);
        EXPECT_EQ(c.open(nullptr, nullptr), 1) << c.caption;
        EXPECT_TRUE(user.finished()) << user.report();
        // The poll may ask for the topic more than once while the key is held, so the test wants
        // at least one request and the right topic in each, not an exact number.
        ASSERT_FALSE(help_topics.empty()) << c.caption;
        for (DWORD t : help_topics)
            EXPECT_EQ(t, c.topic) << c.caption;
    }
}

TEST_F(DialogTest, DecryptShowsTheArchivesAlgorithmAndTakesThePassword) {
    // The dialog takes the algorithm to show from the current one, so it has to be set before the
    // call.
    set_current_algorithm(ALG_DES2);
    bool shown = false;
    Script s;
    s.when(DECRYPT).call([&](HWND dlg) {
        shown = IsDlgButtonChecked(dlg, ID_ALG_DES2);
        snapshot(DECRYPT, "decryption_password.png");
    });
    s.when(DECRYPT).click(ID_ALG_DES1).click(IDOK); // the buttons are not the user's to change
    s.when("Information").answer(IDOK);
    s.when(DECRYPT).type(ID_PASSWORD, "double des key 1234").press(VK_RETURN);
    User user(s);
    EXPECT_EQ(decrypt_password_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(shown);
    EXPECT_EQ(current_algorithm(), ALG_DES2);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "Password expected !");
    // The 19 characters typed are cut to 16 for DES II, which leaves "double des key 1" and the
    // terminator, while des3 takes all 19.
    EXPECT_EQ(bytes(g_keys.des2, 17), std::string("double des key 1") + '\0');
    EXPECT_STREQ(g_keys.des3, "double des key 1234");
}

TEST_F(DialogTest, DecryptCancel) {
    // A mark set beforehand, so that the last check can tell a buffer left alone from one that was
    // emptied or overwritten.
    std::strcpy(g_keys.des1, "before");
    Script s;
    s.when(DECRYPT).type(ID_PASSWORD, "typed").click(IDCANCEL);
    User user(s);
    EXPECT_EQ(decrypt_password_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_STREQ(g_keys.des1, "before");
}

TEST_F(DialogTest, DefaultPasswordsEnterInAFieldDoesNothing) {
    Script s;
    // All three fields are filled so that an Enter taken as OK would succeed. The dialog would
    // then close with 0 and the current password would be "a".
    s.when(DEFAULTS).type(ID_DEFAULT_8, "a").type(ID_DEFAULT_16, "b").type(ID_DEFAULT_24, "c").press(VK_RETURN);
    s.when(DEFAULTS).call([&](HWND) {}).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    EXPECT_TRUE(infos.empty());
    EXPECT_STREQ(g_defaults.current.des1, "");
}

TEST_F(DialogTest, DefaultPasswordsMissingFieldNamesItAndKeepsTheFocusThere) {
    struct {
        const char *f8, *f16, *f24;
        const char* info;
        int focus;
    } cases[] = {{"", "b", "c", "Single DES password missing !", ID_DEFAULT_8},
                 {"a", "", "c", "Double DES password missing !", ID_DEFAULT_16},
                 {"a", "b", "", "Triple DES password missing !", ID_DEFAULT_24}};
    // OK and Save go through the same checks, so each missing field is tried with both buttons.
    for (int button : {IDOK, ID_SAVE_DEFAULTS}) {
        for (auto& c : cases) {
            infos.clear();
            int focus = -1;
            Script s;
            s.when(DEFAULTS);
            // The field under test is skipped rather than typed empty; the other two are filled so
            // that only one message can apply.
            if (*c.f8) s.type(ID_DEFAULT_8, c.f8);
            if (*c.f16) s.type(ID_DEFAULT_16, c.f16);
            if (*c.f24) s.type(ID_DEFAULT_24, c.f24);
            s.click(button);
            s.when("Information").answer(IDOK);
            s.when(DEFAULTS).call([&](HWND dlg) { focus = focus_id(dlg); }).click(IDCANCEL);
            User user(s);
            EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 1);
            EXPECT_TRUE(user.finished()) << user.report();
            ASSERT_EQ(infos.size(), 1u);
            EXPECT_EQ(infos[0], c.info);
            EXPECT_EQ(focus, c.focus) << c.info;
            EXPECT_EQ(ini_value("DUK"), "<none>");
        }
    }
}

TEST_F(DialogTest, DefaultPasswordsSaveStoresViewShowsCancelKeeps) {
    std::string viewed[3];
    Script s;
    s.when(DEFAULTS).type(ID_DEFAULT_8, "abc").type(ID_DEFAULT_16, "sixteen").type(ID_DEFAULT_24, "twenty-four");
    s.click(ID_SAVE_DEFAULTS);
    s.when(DEFAULTS).click(IDCANCEL);
    User user(s);
    EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user.finished()) << user.report();
    // The stored text has two characters for each byte of the full key size, 8, 16 and 24,
    // whatever the length of the password: "abc" also gives 16.
    EXPECT_EQ(ini_value("DUK").size(), 16u);
    EXPECT_EQ(ini_value("DU2").size(), 32u);
    EXPECT_EQ(ini_value("DU3").size(), 48u);
    EXPECT_STREQ(g_defaults.stored.des1, "abc");

    // The next start reads them back; View shows them; Cancel after changes keeps them.
    g_defaults = DefaultPasswords{};
    // The defaults in memory were cleared just before, so the passwords viewed next can only have
    // come from the INI file.
    load_default_passwords();
    Script v;
    v.when(DEFAULTS).click(ID_VIEW_DEFAULTS).call([&](HWND dlg) {
        viewed[0] = text_of(dlg, ID_DEFAULT_8);
        viewed[1] = text_of(dlg, ID_DEFAULT_16);
        viewed[2] = text_of(dlg, ID_DEFAULT_24);
        snapshot(DEFAULTS, "default_passwords_viewed.png");
    });
    v.when(DEFAULTS).type(ID_DEFAULT_8, "zzz").click(IDCANCEL);
    User user2(v);
    EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 1);
    EXPECT_TRUE(user2.finished()) << user2.report();
    EXPECT_EQ(viewed[0], "abc");
    EXPECT_EQ(viewed[1], "sixteen");
    EXPECT_EQ(viewed[2], "twenty-four");
    // The "zzz" typed after View was dropped by Cancel, so the loaded password is still the
    // current one.
    EXPECT_STREQ(g_defaults.current.des1, "abc");
}

TEST_F(DialogTest, DefaultPasswordsFieldsTakeAtMostTheirKeySize) {
    Script s;
    s.when(DEFAULTS).type(ID_DEFAULT_8, "0123456789").type(ID_DEFAULT_16, "0123456789abcdefXYZ");
    s.type(ID_DEFAULT_24, "0123456789abcdefghijklmnopq").click(IDOK);
    User user(s);
    EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 0);
    EXPECT_TRUE(user.finished()) << user.report();
    // Of the 10, 19 and 27 characters typed, 8, 16 and 24 are kept; the surplus is dropped without
    // a message and OK still accepts the entry.
    EXPECT_STREQ(g_defaults.current.des1, "01234567");
    EXPECT_STREQ(g_defaults.current.des2, "0123456789abcdef");
    EXPECT_STREQ(g_defaults.current.des3, "0123456789abcdefghijklmn");
}

// Secrets shown or typed in the password dialogs are not left in memory after them, Cancel included:
// only the key buffers and the defaults (locked, kept by design) hold them. Typed one character at a
// time so that the script holds no copy.
TEST_F(DialogTest, NoPasswordIsLeftInMemoryAfterTheDialogs) {
    char viewed[] = "Vw5%defaultDES3-24-chars";
    char typed[] = "Ty7&typedButCancelled!!";
    std::strcpy(g_defaults.current.des3, viewed);
    std::strcpy(g_defaults.stored.des3, viewed);
    // Clicks the field once, then adds one script step per character, so the script never holds
    // the password in one piece.
    auto type_chars = [](Script& s, const char* caption, int control, const char* text) {
        s.when(caption).click(control);
        for (const char* p = text; *p; p++)
            s.when(caption).chars(std::string(1, *p));
    };
    // The defaults and the key buffers may hold these passwords, so the searches leave both ranges
    // out.
    const std::vector<kv::testing::MemoryRange> by_design = {{&g_defaults, sizeof g_defaults},
                                                             {&g_keys, sizeof g_keys}};
    {
        // Script and User live in a block of their own so that they are destroyed before memory is
        // searched.
        Script s;
        s.when(DEFAULTS).click(ID_VIEW_DEFAULTS);
        type_chars(s, DEFAULTS, ID_DEFAULT_16, typed);
        s.when(DEFAULTS).click(IDCANCEL);
        User user(s);
        EXPECT_EQ(default_passwords_dialog(nullptr, nullptr), 1);
        EXPECT_TRUE(user.finished()) << user.report();
    }
    EXPECT_TRUE(kv::testing::find_in_own_memory(viewed, std::strlen(viewed), by_design).empty());
    // The field for the double key takes 16 characters, so only the first 16 of the 23 typed can
    // ever have been in it, and those are searched for.
    EXPECT_TRUE(kv::testing::find_in_own_memory(typed, 16, by_design).empty());
    // A key made and shown, then the dialog cancelled.
    set_current_algorithm(ALG_DES3);
    char made[25] = "";
    {
        Script s;
        // The key is copied straight from the key buffer, which Make Key fills before any OK.
        // Reading the field with text_of() would leave a further copy of the key in the test's own
        // strings.
        s.when(ENCRYPT).click(ID_MAKE_KEY).call([&](HWND) { std::memcpy(made, g_keys.des3, 24); }).click(IDCANCEL);
        User user(s);
        EXPECT_EQ(encrypt_password_dialog(nullptr, nullptr), 1);
        EXPECT_TRUE(user.finished()) << user.report();
    }
    // Makes sure that a whole key was copied; searching for an empty or shortened one would say
    // nothing.
    ASSERT_EQ(std::strlen(made), 24u);
    EXPECT_TRUE(kv::testing::find_in_own_memory(made, 24, by_design).empty());
}
