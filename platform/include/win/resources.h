// Compiled resources of a program and the calls that reach them.
//
// The resource compiler (kvrc) turns a resource script into C++ tables of the structures below; the
// generated file registers its RcModule when the program starts, so no resource file is read at run
// time. All texts are in the ANSI character set (code page 1252), zero-terminated; menu and control texts
// keep their '&' mnemonics and menu texts their "\t" accelerator part.
//
// Naming a resource: a number as MAKEINTRESOURCE(n), or a name string. Names compare case-insensitively;
// the string "#123" names the number 123.
#pragma once
#include "win/types.h"
#include "win/menu_flags.h"
#include "win/styles.h"

// ---- Resource types (for FindResource) ----------------------------------------------------------------
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)

// ---- Dialog templates ---------------------------------------------------------------------------------
// Positions and sizes are in dialog units: x and cx in quarters, y and cy in eighths of the dialog font's
// average character width and height.
struct RcControl {
    const char* className; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR", "BorBtn",
                           // "BorRadio", "BorCheck", "BorShade", "zYzGauge" or any registered class
    const char* text;      // "" when none; for SS_ICON / SS_BITMAP statics the image's name ("#7", "LOGO")
    int id;                // control number; -1 for the anonymous statics
    DWORD style;           // complete style: WS_CHILD (and WS_VISIBLE unless NOT'ed) already included
    DWORD exStyle;
    short x, y, cx, cy;    // cx = cy = 0 for an ICON statement without a size: the image's own size
};

struct RcDialog {
    DWORD style; // DS_SETFONT set when fontName is given
    DWORD exStyle;
    short x, y, cx, cy;    // dialog units, x/y relative to the owner's client area unless DS_ABSALIGN
    const char* caption;   // "" when none
    const char* className; // "" for the platform's dialog class, else e.g. "BorDlg"
    const char* menu;      // "" when none, else the menu's name ("#n" for a number)
    const char* fontName;  // "" when no FONT line (the system font is used)
    int fontPointSize;     // 0 when no FONT line
    int controlCount;
    const RcControl* controls; // in script order, which is the Tab order
};

// ---- Menus --------------------------------------------------------------------------------------------
struct RcMenuItem {
    const char* text; // "&Encrypt\tF3"; "" for a separator
    WORD id;          // command number; 0 for pop-ups and separators
    WORD flags;       // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBREAK,
                      // MF_MENUBARBREAK, MF_HELP
    int childCount;   // items of a pop-up
    const RcMenuItem* children;
};

struct RcMenu {
    int itemCount; // the menu bar's items (usually pop-ups)
    const RcMenuItem* items;
};

// ---- Accelerator tables -------------------------------------------------------------------------------
struct RcAccel {
    BYTE flags; // FVIRTKEY (key is a VK_ code) | FSHIFT | FCONTROL | FALT | FNOINVERT;
                // without FVIRTKEY, key is an ANSI character (control characters for "^C")
    WORD key;
    WORD cmd; // the WM_COMMAND number sent
};

struct RcAccelTable {
    int count;
    const RcAccel* entries;
};

// ---- Bitmaps and icons --------------------------------------------------------------------------------
struct RcImage {
    int width, height;
    const BYTE* rgba; // width * height pixels, rows top to bottom, 4 bytes R, G, B, A (not premultiplied)
};

// A program's icons also lie in its file, in the ELF section ".kvicons": per icon a 32-byte header
// ("KVIC", then little-endian 32-bit icon number in the script's order, width, height, and the module
// name in 16 zero-padded bytes) followed by its RGBA pixels, each record aligned to 4 bytes.
#define KV_ICON_SECTION ".kvicons"

// ---- The compiled set of one program ------------------------------------------------------------------
struct RcString {
    WORD id;
    WORD length; // bytes, without the terminating zero
    const char* text;
};

struct RcEntry {
    WORD type;        // 2 bitmap, 3 icon, 4 menu, 5 dialog, 9 accelerators (the RT_ numbers)
    WORD id;          // the number when name is null
    const char* name; // upper-case name, or nullptr for a numbered resource
    const void* data; // const RcImage*, const RcMenu*, const RcDialog* or const RcAccelTable*
};

struct RcModule {
    const char* moduleName; // "KORVAN30", "INSTALL", "SAMPLE"
    int stringCount;
    const RcString* strings; // sorted by id
    int entryCount;
    const RcEntry* entries;
};

// ---- Access -------------------------------------------------------------------------------------------
// Which compiled set an instance uses: the one bound to it with RcBindInstance; otherwise the default set
// (RcSetDefaultModule, else the only registered set); when several are registered and none is chosen,
// each is searched in order of module name and the first hit wins.

// Copies string id into buffer, truncated to size - 1 bytes and zero-terminated. Returns the number of
// bytes copied (without the zero); 0 for a missing string, a null buffer or size < 1 (an empty buffer
// string is written when size >= 1).
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// Resource handles: HRSRC points at the RcEntry; LoadResource gives a handle that LockResource turns into
// the entry's data (const RcDialog* etc.). Nothing is allocated, FreeResource does nothing.
// type is one of the RT_ values (or "#n" / MAKEINTRESOURCE(n)); RT_STRING is not found this way.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
const void* LockResource(HGLOBAL resource);
BOOL FreeResource(HGLOBAL resource);

// Typed look-ups for the window layer; nullptr when the set has no such resource.
const RcDialog* RcFindDialog(HINSTANCE instance, LPCSTR name);
const RcMenu* RcFindMenu(HINSTANCE instance, LPCSTR name);
const RcAccelTable* RcFindAccelerators(HINSTANCE instance, LPCSTR name);
const RcImage* RcFindBitmap(HINSTANCE instance, LPCSTR name);
const RcImage* RcFindIcon(HINSTANCE instance, LPCSTR name);
// The stored string itself (length in *length when given); nullptr when missing.
const char* RcFindString(HINSTANCE instance, UINT id, int* length);

// Registration, done by the generated tables at start-up. Registering a module name again replaces it.
void RcRegisterModule(const RcModule* module);
// Binds an instance handle to the set of that module name (case-insensitive); FALSE when not registered.
BOOL RcBindInstance(HINSTANCE instance, LPCSTR moduleName);
// Chooses the set for unbound instances (nullptr: back to the automatic choice); FALSE when not registered.
BOOL RcSetDefaultModule(LPCSTR moduleName);
// The set an instance uses under the rule above (nullptr when none or ambiguous); and a set by name.
const RcModule* RcModuleOf(HINSTANCE instance);
const RcModule* RcFindModule(LPCSTR moduleName);
