// The tests' resource set, written as the resource compiler would emit it.
#include "test_support.h"

namespace kvtest {

namespace {
// Lays out a complete resource module as constant tables and registers it, so that tests can load
// dialogs, a menu and accelerators by instance handle. The tables link by pointer: controls belong
// to a dialog, popup items to the menu bar, and the entries lead to each resource by type and by
// number or name. They have static storage, so the address given to RcRegisterModule stays valid
// for the whole run. C holds the style bits that all the controls share.
constexpr DWORD C = WS_CHILD | WS_VISIBLE;

// Template 100: a plain dialog with an edit, two check boxes, a radio group, a list and buttons.
const RcControl plain_controls[] = {
    {"STATIC", "&Name:", -1, C | SS_LEFT, 0, 8, 8, 30, 8},
    {"EDIT", "", 101, C | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 6, 80, 12},
    {"BUTTON", "&Check one", 102, C | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 8, 24, 60, 10},
    {"BUTTON", "Check &two", 103, C | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 70, 24, 60, 10},
    {"BUTTON", "Group", -1, C | BS_GROUPBOX, 0, 4, 36, 126, 40},
    {"BUTTON", "&Red", 104, C | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 46, 50, 10},
    {"BUTTON", "&Green", 105, C | BS_AUTORADIOBUTTON, 0, 10, 58, 50, 10},
    {"BUTTON", "&Blue", 106, C | BS_AUTORADIOBUTTON, 0, 64, 46, 50, 10},
    {"LISTBOX", "", 107, C | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP | LBS_NOTIFY | LBS_SORT, 0, 136,
     6, 60, 70},
    {"BUTTON", "OK", IDOK, C | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 30, 84, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, C | WS_TABSTOP | BS_PUSHBUTTON, 0, 80, 84, 40, 14},
    {"BUTTON", "&Apply", 110, C | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 84, 40, 14},
};
// The control order matters: WS_GROUP on 104 opens the radio group and WS_GROUP on the list box
// ends it, so 104 to 106 switch each other off. The count comes from sizeof and follows the table.
// In dialog units the list ends at 136 + 60 = 196 of 204 across, and the buttons at 84 + 14 = 98
// of 104 down.
const RcDialog plain_dialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               0,
                               20,
                               20,
                               204,
                               104,
                               "Plain Dialog",
                               "",
                               "",
                               "",
                               0,
                               sizeof plain_controls / sizeof plain_controls[0],
                               plain_controls};

// Template 200: the Borland-look sample (grey face, chiselled shades, bitmap-faced buttons).
const RcControl bor_controls[] = {
    {"BorShade", "", -1, C | BSS_GROUP, 0, 6, 6, 172, 46},
    {"STATIC", "Enter the password which will be used for the encryption of the selected file(s) !", -1,
     C | SS_CENTER, 0, 12, 10, 160, 18},
    {"STATIC", "Password:", -1, C | SS_LEFT, 0, 12, 34, 46, 8},
    {"EDIT", "", 246, C | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 60, 32, 110, 12},
    {"BorShade", "", -1, C | BSS_GROUP, 0, 6, 58, 84, 58},
    {"BorRadio", "S-ROTOR", 376, C | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 12, 62, 70, 11},
    {"BorRadio", "DES I", 373, C | BS_AUTORADIOBUTTON, 0, 12, 75, 70, 11},
    {"BorRadio", "DES II", 374, C | BS_AUTORADIOBUTTON, 0, 12, 88, 70, 11},
    {"BorRadio", "DES III", 375, C | BS_AUTORADIOBUTTON, 0, 12, 101, 70, 11},
    {"BorShade", "", -1, C | BSS_GROUP, 0, 94, 58, 84, 58},
    {"BorCheck", "&Wipe a file", 379, C | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 100, 64, 74, 11},
    {"BorCheck", "&Overwrite a file", 380, C | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 100, 78, 74, 11},
    {"LISTBOX", "", 303, C | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL, 0,
     100, 92, 74, 22},
    {"BorShade", "", -1, C | BSS_HDIP, 0, 6, 120, 172, 4},
    {"BorBtn", "OK", IDOK, C | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 10, 128, 50, 20},
    {"BorBtn", "Cancel", IDCANCEL, C | WS_TABSTOP | BS_PUSHBUTTON, 0, 67, 128, 50, 20},
    {"BorBtn", "&Help", IDHELP, C | WS_TABSTOP | BS_PUSHBUTTON, 0, 124, 128, 50, 20},
};
// Names BorDlg as its window class, where the plain dialog leaves the class empty and gets the
// standard one. The radio group starts at 376 and goes on with 373 to 375, so table order, not id
// order, decides which button is first; WS_GROUP on 379 closes it.
const RcDialog bor_dialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                             0,
                             30,
                             20,
                             184,
                             154,
                             "Encryption Password",
                             "BorDlg",
                             "",
                             "",
                             0,
                             sizeof bor_controls / sizeof bor_controls[0],
                             bor_controls};

// The text after the tab is only a label: the accelerator table below has no entry for Alt+F4.
const RcMenuItem file_items[] = {
    {"&Open...", 301, 0, 0, nullptr},
    {"", 0, MF_SEPARATOR, 0, nullptr},
    {"E&xit\tAlt+F4", 302, 0, 0, nullptr},
};
const RcMenuItem help_items[] = {
    {"&Contents", 998, 0, 0, nullptr},
    {"&About...", 57, MF_GRAYED, 0, nullptr},
};
// The item counts, 3 and 2, are written by hand and must match file_items and help_items. The
// popups themselves carry id 0, as they send no command.
const RcMenuItem bar_items[] = {
    {"&File", 0, MF_POPUP, 3, file_items},
    {"F1=&Help", 0, MF_POPUP, 2, help_items},
};
const RcMenu main_menu = {2, bar_items};

// FVIRTKEY makes VK_F1 count as a virtual key, not a character; pressing it yields command 900.
const RcAccel accels[] = {{FVIRTKEY, VK_F1, 900}};
const RcAccelTable accel_table = {1, accels};

// Numbered resources have a null name, and named ones have number 0. The last field points to
// different structures, so the type number must agree with what it points to: 5 for dialogs, 4 for
// the menu, 9 for accelerators.
const RcEntry entries[] = {
    {5, 100, nullptr, &plain_dialog},
    {5, 200, nullptr, &bor_dialog},
    {4, 0, "MAINMENU", &main_menu},
    {9, 0, "ACCELERATORS", &accel_table},
};
const RcString strings[] = {{1, 5, "Hello"}};
const RcModule module = {"USERTEST", 1, strings, sizeof entries / sizeof entries[0], entries};
} // namespace

// The name given to RcBindInstance must equal the one in the module. UserTest calls this in each
// SetUp, so the same module address is registered again for every test.
void register_test_resources() {
    RcRegisterModule(&module);
    RcBindInstance(test_instance(), "USERTEST");
}

} // namespace kvtest
