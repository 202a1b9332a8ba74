// The compiled resource sets of the sample, korvan30 and the installer, reached through the kernel's
// resource calls.
#include "win/resources.h"
#include "resources/sample_ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Instance handles that the tests bind to the three compiled sets.
HINSTANCE const kSample = reinterpret_cast<HINSTANCE>(0x5A01);
HINSTANCE const kKorvan = reinterpret_cast<HINSTANCE>(0x5A02);
HINSTANCE const kInstall = reinterpret_cast<HINSTANCE>(0x5A03);
// No set is ever bound to this handle: the one bind tried with it names a set that does not exist
// and must fail. InstanceChoice uses it to see what a lookup does when the handle itself does not
// pick a set.
HINSTANCE const kUnbound = reinterpret_cast<HINSTANCE>(0x5A04);

// The handles are bound again before each test, so no test depends on another for them. The
// default module is not touched here, so a test that sets one has to clear it itself.
class Resources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set names match in any case: this set is bound as "sample" and looked up as "SAMPLE" in
        // InstanceChoice.
        ASSERT_TRUE(RcBindInstance(kSample, "sample"));
        ASSERT_TRUE(RcBindInstance(kKorvan, "KORVAN30"));
        ASSERT_TRUE(RcBindInstance(kInstall, "Install"));
    }
};

// Loads a string and checks the returned length against the terminator. The buffer starts full of
// 0x7F, so the zero that ends the text has to come from LoadString. The result is empty both for a
// missing id and for an empty string, so tests that must tell them apart call RcFindString.
std::string load(HINSTANCE inst, UINT id, int size = 512) {
    std::string buf(size_t(size), '\x7f');
    int n = LoadString(inst, id, buf.data(), size);
    EXPECT_EQ(size_t(n), std::strlen(buf.c_str()));
    return buf.substr(0, size_t(n));
}

TEST_F(Resources, LoadStringCopiesTerminatesAndTruncates) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadString(kSample, IDS_HELLO, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");

    // The size counts the terminator, so at most size - 1 characters are copied: size 5 leaves
    // room for "Hell" and its zero, and size 6 is the first that holds all of "Hello". Size 1
    // leaves room for the zero alone.
    struct {
        int size;
        int copied;
        const char* text;
    } cases[] = {{1, 0, ""}, {2, 1, "H"}, {5, 4, "Hell"}, {6, 5, "Hello"}, {100, 5, "Hello"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::memset(buf, 'x', sizeof buf);
        // The sizes in the table go up to 100, more than the 16 bytes of buf, so the loop needs a
        // larger array.
        char big[128];
        std::memset(big, 'x', sizeof big);
        EXPECT_EQ(LoadString(kSample, IDS_HELLO, big, c.size), c.copied);
        EXPECT_STREQ(big, c.text);
        // For the small sizes this is the first byte after the stated buffer, such as big[5] for
        // size 5. For size 100 it is big[6], the byte after "Hello" and its zero, which shows that
        // the unused rest of the buffer is not padded.
        EXPECT_EQ(big[c.size < 100 ? c.size : 6], 'x'); // nothing written past the buffer
    }
}

TEST_F(Resources, MissingStringGivesZero) {
    // The old content makes the next check meaningful: a missing id must still write a terminator,
    // not leave "junk" in place.
    char buf[8] = "junk";
    EXPECT_EQ(LoadString(kSample, 9999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // With no room even for the terminator, or with no buffer, the call returns 0 although the
    // string exists.
    EXPECT_EQ(LoadString(kSample, IDS_HELLO, buf, 0), 0);
    EXPECT_EQ(LoadString(kSample, IDS_HELLO, nullptr, 8), 0);
    // an empty string exists but copies nothing
    EXPECT_EQ(LoadString(kSample, IDS_EMPTY, buf, sizeof buf), 0);
    // Starts at -1 so that the 0 expected below must have been written by the call. RcFindString
    // separates the two cases that LoadString merges: an empty string gives a pointer and length
    // 0, a missing one gives null.
    int len = -1;
    EXPECT_NE(RcFindString(kSample, IDS_EMPTY, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(RcFindString(kSample, 9999, &len), nullptr);
}

TEST_F(Resources, StringsAreAnsiWithEscapesApplied) {
    EXPECT_EQ(load(kSample, IDS_TWO_LINES), "First line\nSecond line");
    EXPECT_EQ(load(kSample, IDS_ESCAPES), "Tab\there \"quoted\" back\\slash AA \xE9");
    // Each of the three special characters is a single byte here: 0xE9 is e acute, 0x96 an en dash
    // and 0xFC u umlaut. The text is therefore 8 bytes long, where UTF-8 would take 12.
    EXPECT_EQ(load(kSample, IDS_ANSI), "caf\xE9 \x96 \xFC"); // UTF-8 script text in code page 1252
}

// Texts quoted by the programs, byte for byte as they must come out.
TEST_F(Resources, CatalogueTextsAreExact) {
    // Spelling, doubled blanks and trailing blanks are all part of the comparison. A text changed
    // here without the same change in the compiled set fails the test.
    struct {
        HINSTANCE inst;
        UINT id;
        const char* text;
    } cases[] = {
        {kKorvan, 16, "Unkonwn archiv format"},
        {kKorvan, 3, "Cannot open the file "},
        {kKorvan, 12, "CRC Error in archiv file "},
        {kKorvan, 27,
         "Your current selection can contain your encrypted file. REMOVE IT FROM LIST BEFORE WIPE OUT "
         "THE LIST"},
        {kKorvan, 34, "There are several errors"},
        {kKorvan, 50, "                                                            "},
        {kKorvan, 73, "Korvan for Windows"},
        {kKorvan, 75, "Accelerators"},
        {kKorvan, 76, " already exist !  Overwrite ?"},
        {kKorvan, 92, "Free Ressources "},
        {kKorvan, 122,
         "Please enter a valid file extension:\n 3 characters or digits without a leading dot (.)"},
        {kKorvan, 126,
         " is an encrypted file. All selected files will be appended except files which already exist "
         "and old files will be replaced by new files !"},
        {kKorvan, 127, "Successful"},
        {kKorvan, 128, "Operation canceled"},
        {kKorvan, 132, "!! Danger !!\nThe current user passwort is different from the saved password !"},
        {kKorvan, 136, "That's is a Korvan-encrypted file"},
        {kInstall, 317, "Copying  %s"},
        {kInstall, 432,
         "Korvan for Windows Version 3.0 installation is not yet complete. Are you sure you want to "
         "exit Install ? "},
        {kInstall, 435, "Insufficent disk space on specified drive destination."},
        {kInstall, 20000, "DOS Error #%d"},
        {kInstall, 20032, "Network error; unable to copy file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(load(c.inst, c.id), c.text);
    }
    // Checks the length of the blank string as a number, because a run with one blank too many or
    // too few looks the same when printed.
    EXPECT_EQ(load(kKorvan, 50).size(), 60u);
    // The longest catalogue text fits the 256-character buffer with an 80-character path.
    for (UINT id = 1; id <= 35; ++id)
        EXPECT_LE(load(kKorvan, id).size(), 175u) << id;
    // Each set answers only for itself.
    char buf[8];
    // Ids 16 and 20000 were both found above, each in the other set. A result of 0 here shows that
    // a bound handle does not fall back to the other sets.
    EXPECT_EQ(LoadString(kInstall, 16, buf, sizeof buf), 0);
    EXPECT_EQ(LoadString(kKorvan, 20000, buf, sizeof buf), 0);
}

TEST_F(Resources, DialogByNumberAndByName) {
    const RcDialog* d = RcFindDialog(kSample, MAKEINTRESOURCE(IDD_SAMPLE));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, "Sample Dialog");
    EXPECT_STREQ(d->className, "BorDlg");
    EXPECT_STREQ(d->fontName, "Helv");
    EXPECT_EQ(d->fontPointSize, 8);
    EXPECT_EQ(d->x, 20);
    EXPECT_EQ(d->cx, 220);
    EXPECT_EQ(d->cy, 150);
    // The mask limits the comparison to these styles, so other bits in the template do not matter
    // here.
    EXPECT_EQ(d->style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT),
              DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
    // "#100" is the text form of the number 100. Comparing pointers shows that both forms reach
    // the same compiled template and that no copy is made per call.
    EXPECT_EQ(RcFindDialog(kSample, "#100"), d);
    EXPECT_EQ(RcFindDialog(kSample, MAKEINTRESOURCE(IDM_SAMPLE)), nullptr); // a menu, not a dialog

    const RcDialog* named = RcFindDialog(kSample, "namedDIALOG");
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->caption, "Named");
    // A template without a class has an empty string here, not a null pointer, so callers can
    // compare it directly.
    EXPECT_STREQ(named->className, "");
    EXPECT_EQ(named->style & DS_SETFONT, 0u);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole constant
    // requires both, where a test for nonzero would pass with a border alone.
    EXPECT_EQ(named->style & WS_CAPTION, DWORD(WS_CAPTION)); // a caption makes the title bar
    EXPECT_EQ(RcFindDialog(kSample, "NoSuchDialog"), nullptr);
    EXPECT_EQ(RcFindDialog(kSample, ""), nullptr);
    EXPECT_EQ(RcFindDialog(kSample, nullptr), nullptr);
}

TEST_F(Resources, DialogControlsKeepOrderClassesAndStyles) {
    const RcDialog* d = RcFindDialog(kSample, MAKEINTRESOURCE(IDD_SAMPLE));
    ASSERT_NE(d, nullptr);
    // Must stop the test on a mismatch, because the table below indexes the array up to 17.
    ASSERT_EQ(d->controlCount, 18);
    // The index is the control's position in the template, which has to be kept. Several controls
    // share the id -1, so the id could not identify them.
    struct {
        int index;
        const char* cls;
        const char* text;
        int id;
        DWORD style;
        short x, y, cx, cy;
    } cases[] = {
        {0, "BorShade", "Options", -1, WS_CHILD | WS_VISIBLE | BSS_GROUP | BSS_CAPTION, 6, 6, 100, 60},
        {1, "BorRadio", "&First", IDC_RADIO1,
         WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 18, 80, 10},
        {4, "STATIC", "&Name:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, 112, 8, 40, 8},
        {5, "EDIT", "", IDC_EDIT,
         WS_CHILD | WS_VISIBLE | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_UPPERCASE, 112, 18,
         100, 12},
        {6, "LISTBOX", "", IDC_LIST,
         WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_MULTIPLESEL, 112, 34,
         100, 50},
        {7, "STATIC", "Centered", IDC_CTEXT, WS_CHILD | WS_VISIBLE | SS_CENTER | WS_GROUP, 6, 72, 100, 8},
        {8, "STATIC", "Right", -1, WS_CHILD | WS_VISIBLE | SS_RIGHT, 6, 82, 100, 8}, // NOT WS_GROUP
        {9, "zYzGauge", "", IDC_GAUGE, WS_CHILD | WS_VISIBLE | WS_BORDER, 6, 94, 206, 12},
        {10, "BUTTON", "Plain", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 6, 108, 60, 36},
        {11, "BUTTON", "Box", IDC_PLAINCHECK, WS_CHILD | WS_VISIBLE | BS_CHECKBOX | WS_TABSTOP, 10, 118, 50,
         10},
        {12, "BUTTON", "Radio", IDC_PLAINRADIO, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 10, 130, 50, 10},
        {13, "STATIC", "#104", -1, WS_CHILD | WS_VISIBLE | SS_ICON, 76, 112, 0, 0},
        {14, "BUTTON", "OK", 1, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 128, 30, 14},
        {15, "BUTTON", "Cancel", 2, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 146, 128, 30, 14},
        {17, "SampleCustom", "Custom", IDC_CUSTOM, WS_CHILD | WS_TABSTOP, 180, 110, 32, 14}, // NOT WS_VISIBLE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const RcControl& k = d->controls[c.index];
        EXPECT_STREQ(k.className, c.cls);
        EXPECT_STREQ(k.text, c.text);
        EXPECT_EQ(k.id, c.id);
        // The style is compared without a mask, so a bit too many fails as well as a missing one.
        // That is how rows 8 and 17 prove that NOT in the script removes a style that would
        // otherwise be set.
        EXPECT_EQ(k.style, c.style);
        EXPECT_EQ(k.x, c.x);
        EXPECT_EQ(k.y, c.y);
        EXPECT_EQ(k.cx, c.cx);
        EXPECT_EQ(k.cy, c.cy);
    }
    EXPECT_EQ(d->controls[17].exStyle, DWORD(WS_EX_TRANSPARENT));
    // The icon control's text names an icon of the same set.
    EXPECT_NE(RcFindIcon(kSample, d->controls[13].text), nullptr);
}

// Items form a tree: a popup holds its entries in children and childCount, and an entry can be a
// popup again, as the fourth entry of File is. The counts are asserted before the arrays are
// indexed.
TEST_F(Resources, MenuTreeByNumberAndByName) {
    const RcMenu* m = RcFindMenu(kSample, MAKEINTRESOURCE(IDM_SAMPLE));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->itemCount, 2);
    const RcMenuItem& file = m->items[0];
    EXPECT_STREQ(file.text, "&File");
    EXPECT_EQ(file.flags, MF_POPUP);
    ASSERT_EQ(file.childCount, 5);
    EXPECT_STREQ(file.children[0].text, "&Open...\tF3");
    EXPECT_EQ(file.children[0].id, IDM_OPEN);
    // Zero means a plain, enabled and unchecked text item. The flags are compared whole, so each
    // item must carry exactly the flags named.
    EXPECT_EQ(file.children[0].flags, 0);
    EXPECT_EQ(file.children[1].flags, MF_GRAYED);
    EXPECT_EQ(file.children[2].flags, MF_SEPARATOR);
    // A separator has an empty text, not a null pointer.
    EXPECT_STREQ(file.children[2].text, "");
    const RcMenuItem& recent = file.children[3];
    EXPECT_EQ(recent.flags, MF_POPUP);
    ASSERT_EQ(recent.childCount, 1);
    EXPECT_EQ(recent.children[0].flags, MF_CHECKED);
    EXPECT_EQ(recent.children[0].id, IDM_RECENT1);
    EXPECT_EQ(m->items[1].flags, MF_HELP);
    EXPECT_EQ(m->items[1].childCount, 0);

    // Written in lower case here and as "SampleMenu" in FindResourceHandles; both spellings must
    // find a menu.
    const RcMenu* named = RcFindMenu(kSample, "samplemenu");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->itemCount, 1);
    EXPECT_EQ(RcFindMenu(kSample, "IDM_SAMPLE"), nullptr); // the name was a number in the script
}

TEST_F(Resources, AcceleratorsBitmapsIcons) {
    const RcAccelTable* a = RcFindAccelerators(kSample, MAKEINTRESOURCE(IDA_SAMPLE));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->count, 5);
    // With FVIRTKEY the key is a virtual key code: 0x72 is F3, which the menu text of Open shows,
    // and 0x73 is F4. Without it the key is a character: 24 is Ctrl+X, as 'X' is 88 and the
    // control code is 88 - 64. The lower-case 'h' keeps its case. Entries must also stay in this
    // order.
    struct {
        BYTE flags;
        WORD key, cmd;
    } want[] = {{FVIRTKEY, 0x72, IDM_OPEN},
                {FVIRTKEY | FCONTROL, 'S', IDM_SAVE},
                {FVIRTKEY | FALT, 0x73, IDM_EXIT},
                {0, 24, IDM_EXIT},
                {0, 'h', IDM_HELP}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a->entries[i].flags, want[i].flags);
        EXPECT_EQ(a->entries[i].key, want[i].key);
        EXPECT_EQ(a->entries[i].cmd, want[i].cmd);
    }
    const RcImage* b = RcFindBitmap(kSample, MAKEINTRESOURCE(IDB_SAMPLE));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 16);
    EXPECT_EQ(b->height, 16);
    // Pixels are four bytes each, in the order red, green, blue, alpha, so index 3 is the opacity.
    const BYTE* corner = b->rgba;                    // grey frame
    // Row 8, column 8 of a 16 pixel wide image is pixel 136, which starts at byte 544.
    const BYTE* centre = b->rgba + 4 * (8 * 16 + 8); // yellow disc
    EXPECT_EQ(corner[0], 192);
    EXPECT_EQ(corner[3], 255);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 224);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(RcFindBitmap(kSample, "SampleBitmap")->width, 16);
    const RcImage* i = RcFindIcon(kSample, MAKEINTRESOURCE(IDI_SAMPLE));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->width, 32);
    EXPECT_EQ(i->rgba[3], 0); // transparent corner
}

TEST_F(Resources, FindResourceHandles) {
    HRSRC r = FindResource(kSample, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    HGLOBAL g = LoadResource(kSample, r);
    // Find, load and lock must end at the very structure that the direct lookup returns, so code
    // may use either route to a template.
    EXPECT_EQ(LockResource(g), RcFindDialog(kSample, MAKEINTRESOURCE(IDD_SAMPLE)));
    // The number exists as a dialog, but the type is part of the key, so asking for a menu finds
    // nothing.
    EXPECT_EQ(FindResource(kSample, MAKEINTRESOURCE(IDD_SAMPLE), RT_MENU), nullptr);
    EXPECT_NE(FindResource(kSample, "SampleMenu", RT_MENU), nullptr);
    // Type 3 is RT_ICON, so both the name and the type may be given as "#" and a number.
    EXPECT_NE(FindResource(kSample, "#104", "#3"), nullptr);   // icon 104 by text forms
    EXPECT_EQ(FindResource(kSample, "#104", "ICON"), nullptr); // named types are not compiled
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

// The order of the steps matters: first no default, then the installer as default, then none
// again. Each lookup through kUnbound depends on the step before it.
TEST_F(Resources, InstanceChoice) {
    EXPECT_EQ(RcModuleOf(kSample), RcFindModule("SAMPLE"));
    EXPECT_EQ(RcFindModule("nosuch"), nullptr);
    EXPECT_FALSE(RcBindInstance(kUnbound, "nosuch"));
    // With several sets linked and no choice made, an unbound instance searches them all.
    EXPECT_EQ(RcModuleOf(kUnbound), nullptr);
    // Id 16 comes from korvan30 and id 435 from the installer, so the search does not end at the
    // first set that lacks the id.
    EXPECT_EQ(load(kUnbound, 16), "Unkonwn archiv format");
    EXPECT_EQ(load(kUnbound, 435), "Insufficent disk space on specified drive destination.");
    ASSERT_TRUE(RcSetDefaultModule("INSTALL"));
    EXPECT_EQ(RcModuleOf(kUnbound), RcFindModule("INSTALL"));
    char buf[8];
    // Once a default is chosen, only that set is searched: the id found a few lines above now
    // gives 0.
    EXPECT_EQ(LoadString(kUnbound, 16, buf, sizeof buf), 0);
    EXPECT_EQ(load(kKorvan, 16), "Unkonwn archiv format"); // bound instances are unaffected
    EXPECT_FALSE(RcSetDefaultModule("nosuch"));
    // Null clears the choice. The default outlives the fixture object, so leaving it set would
    // change what unbound handles find in later tests.
    ASSERT_TRUE(RcSetDefaultModule(nullptr));
    EXPECT_EQ(RcModuleOf(kUnbound), nullptr);
}

// The templates the programs open by number, with the numbers and texts they address.
TEST_F(Resources, Korvan30Templates) {
    // Each row names one control of a template, and a template may have several rows. The caption
    // is repeated in each because every row looks its dialog up afresh.
    struct {
        int tmpl;
        const char* caption;
        int control;
        const char* cls;
        const char* text;
    } cases[] = {
        {1, "", 245, "STATIC", ""},
        {1, "", 207, "BorBtn", "&Select Files"},
        {1, "", 376, "BorRadio", "S-Rotor (XOR)"},
        {2, "Encryption Password", 205, "BorBtn", "&Make Key"},
        {2, "Encryption Password", 247, "EDIT", ""},
        {3, "", 100, "STATIC", "Korvan for Windows"},
        {4, "Warning", 255, "STATIC", ""},
        {4, "Warning", 901, "BorBtn", ""},
        {4, "Warning", 7, "BorBtn", "&No"},
        {5, "Information", 256, "STATIC", ""},
        {7, "Status Information", 265, "zYzGauge", "STATUS1"},
        {7, "Status Information", 266, "zYzGauge", "STATUS2"},
        {7, "Status Information", 374, "BorRadio", "Double DES"},
        {7, "Status Information", 906, "BorBtn", ""},
        {8, "Setup", 389, "BorCheck", "&Remove files with a simple delete instead of using Wipe"},
        {8, "Setup", 206, "BorBtn", "&Save"},
        {9, "Select Files", 268, "STATIC", ""},
        {9, "Select Files", 209, "BorBtn", "Re&ject"},
        {10, "File Information", 384, "BorCheck", "Read Only file"},
        {11, "", 224, "BorBtn", "&All"},
        {11, "", 275, "STATIC", ""},
        {12, "Select Output Directory", 271, "STATIC", ""},
        {13, "DeCrypt Files", 222, "BorBtn", "mar&ked"},
        {13, "DeCrypt Files", 304, "LISTBOX", ""},
        {14, "Wipe Files", 305, "LISTBOX", ""},
        {14, "Wipe Files", 387, "BorCheck", "Remove empty directories"},
        {15, "EnCrypt Files", 219, "BorBtn", "&alles"},
        {15, "EnCrypt Files", 306, "LISTBOX", ""},
        {16, "Default User Passwords", 227, "BorBtn", "&Save"},
        {18, "Screen Locking", 258, "STATIC", ""},
        {19, "Password for Decryption", 246, "EDIT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.tmpl << " control " << c.control);
        const RcDialog* d = RcFindDialog(kKorvan, MAKEINTRESOURCE(c.tmpl));
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->caption, c.caption);
        EXPECT_STREQ(d->className, "BorDlg");
        // Controls are searched by id, not by position, so they may be reordered in the template
        // without breaking the table. If an id occurs twice, the last control with it is the one
        // compared.
        const RcControl* found = nullptr;
        for (int i = 0; i < d->controlCount; ++i)
            if (d->controls[i].id == c.control) found = &d->controls[i];
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->className, c.cls);
        EXPECT_STREQ(found->text, c.text);
    }
    // Sizes the programs rely on.
    const RcDialog* panel = RcFindDialog(kKorvan, MAKEINTRESOURCE(1));
    EXPECT_EQ(panel->cx, 239);
    EXPECT_EQ(panel->cy, 195);
    // Template 1 is a child window, so it needs a parent to be created in and cannot stand alone
    // like a popup dialog.
    EXPECT_TRUE(panel->style & WS_CHILD);
    const RcDialog* info = RcFindDialog(kKorvan, MAKEINTRESOURCE(5));
    // The loop checks nothing if control 256 is absent, but the table above has already required
    // it in template 5.
    for (int i = 0; i < info->controlCount; ++i)
        if (info->controls[i].id == 256) {
            EXPECT_EQ(info->controls[i].cx, 94);
            EXPECT_EQ(info->controls[i].cy, 45);
            // The static types are numbers in the low bits, not separate flags, so the type is
            // masked out and compared as a whole.
            EXPECT_EQ(info->controls[i].style & SS_TYPEMASK, DWORD(SS_CENTER));
        }
    // Every control of every template sits inside its dialog.
    for (int t = 1; t <= 19; ++t) {
        const RcDialog* d = RcFindDialog(kKorvan, MAKEINTRESOURCE(t));
        // Not every number in the range has to exist. The templates that must be there are
        // asserted in the table above.
        if (!d) continue;
        for (int i = 0; i < d->controlCount; ++i) {
            const RcControl& k = d->controls[i];
            // Position and size are in the same dialog units as the dialog's own size. A control
            // may touch the edge, since an equal value passes.
            EXPECT_LE(k.x + k.cx, d->cx) << "template " << t << " control " << k.id;
            EXPECT_LE(k.y + k.cy, d->cy) << "template " << t << " control " << k.id;
        }
    }
    // The status dialog's pictures and the button faces.
    for (int b = 100; b <= 108; ++b) {
        const RcImage* img = RcFindBitmap(kKorvan, MAKEINTRESOURCE(b));
        ASSERT_NE(img, nullptr) << b;
        EXPECT_EQ(img->width, 32);
        EXPECT_EQ(img->height, 32);
    }
    for (const char* icon : {"KORVAN30", "GRID", "FILE"})
        EXPECT_NE(RcFindIcon(kKorvan, icon), nullptr) << icon;
}

TEST_F(Resources, Korvan30MenuAndAccelerator) {
    const RcMenu* m = RcFindMenu(kKorvan, "KORVAN30");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->itemCount, 4);
    const char* titles[] = {"&File", "&Run", "&Options", "F1=&Help"};
    // Collects the ids of all entries in menu order, one level deep. File supplies the first
    // three, 207, 0 and 214, and the Exit text checked below belongs to 214. Adding, removing or
    // moving an entry shifts the list and fails the comparison.
    std::vector<int> commands;
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(m->items[i].text, titles[i]);
        for (int k = 0; k < m->items[i].childCount; ++k)
            commands.push_back(m->items[i].children[k].id);
    }
    std::vector<int> want = {207, 0, 214, 201, 200, 204, 202, 59, 63, 998, 0, 58, 52, 53, 54, 56, 0, 57};
    EXPECT_EQ(commands, want);
    EXPECT_STREQ(m->items[0].children[2].text, "E&xit\tAlt+F4");
    char name[32];
    // The table's name is itself a string resource: string 75 is "Accelerators", and that text is
    // the key for the lookup. Renaming one without the other breaks the link. The 12 characters
    // and the zero fit the 32 bytes.
    ASSERT_GT(LoadString(kKorvan, 75, name, sizeof name), 0);
    const RcAccelTable* a = RcFindAccelerators(kKorvan, name);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->count, 1);
    // 0x70 is the virtual key F1, the key that the last menu title announces.
    EXPECT_EQ(a->entries[0].key, 0x70);
    EXPECT_EQ(a->entries[0].flags, FVIRTKEY);
    EXPECT_EQ(a->entries[0].cmd, 900);
}

TEST_F(Resources, InstallTemplates) {
    // Numbers 11, 16 and 19 also exist in korvan30 with other captions, so these rows also show
    // that the handle selects the right set.
    struct {
        int tmpl;
        const char* caption;
        int control;
        const char* cls;
        const char* text;
    } cases[] = {
        {11, "Korvan for Windows Version 3.0 - Installation", 107, "STATIC", "Install to:"},
        {11, "Korvan for Windows Version 3.0 - Installation", 105, "STATIC",
         "Click OK to begin the installation !"},
        {11, "Korvan for Windows Version 3.0 - Installation", 200, "EDIT", ""},
        {16, "Fenster.Titel", 110, "STATIC", "Install needs the following disk:"},
        {16, "Fenster.Titel", 11, "EDIT", ""},
        {19, "Error while copying", 4001, "STATIC", ""},
        {19, "Error while copying", 5, "BorBtn", "&Ignore"},
        {400, "Fenster.Titel", 401, "PRO", ""},
        {400, "Fenster.Titel", 4004, "STATIC", "Text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.tmpl << " control " << c.control);
        const RcDialog* d = RcFindDialog(kInstall, MAKEINTRESOURCE(c.tmpl));
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->caption, c.caption);
        const RcControl* found = nullptr;
        for (int i = 0; i < d->controlCount; ++i)
            if (d->controls[i].id == c.control) found = &d->controls[i];
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->className, c.cls);
        EXPECT_STREQ(found->text, c.text);
    }
    const RcDialog* inst = RcFindDialog(kInstall, MAKEINTRESOURCE(11));
    // The table above has already required control 200 in template 11, so this loop is sure to
    // reach its checks.
    for (int i = 0; i < inst->controlCount; ++i)
        if (inst->controls[i].id == 200) {
            EXPECT_TRUE(inst->controls[i].style & ES_UPPERCASE);
            // Without ES_AUTOHSCROLL an edit field takes only as much text as fits its width, so
            // adding the style would change how long an entry can be.
            EXPECT_FALSE(inst->controls[i].style & ES_AUTOHSCROLL);
        }
    EXPECT_NE(RcFindIcon(kInstall, "disk"), nullptr);
}

} // namespace
