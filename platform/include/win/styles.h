// Window, dialog and control style bits, shared by the resource compiler (which reads this file as a
// script header) and the window layer. Keep this file to #define lines and comments so that kvrc can
// read it: no casts, no enums, no inline code.
#pragma once

// ---- Window styles ------------------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L // WS_BORDER | WS_DLGFRAME
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

// ---- Extended window styles ---------------------------------------------------------------------------
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L

// ---- Dialog styles ------------------------------------------------------------------------------------
#define DS_ABSALIGN 0x0001L  // x, y are screen coordinates instead of relative to the owner
#define DS_SYSMODAL 0x0002L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L   // set by the compiler when the template has a FONT line
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_CENTER 0x0800L    // centre on the owner (or the screen when there is none)

// ---- Button styles ("BUTTON"; the low four bits are the kind) -----------------------------------------
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_TYPEMASK 0x0FL
#define BS_LEFTTEXT 0x20L

// ---- Edit control styles ("EDIT") ---------------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

// ---- Static control styles ("STATIC"; the low four bits are the kind) ---------------------------------
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L        // text names the icon resource ("#7" or a name)
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_USERITEM 0x0AL
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_BITMAP 0x0EL      // text names the bitmap resource
#define SS_TYPEMASK 0x0FL
#define SS_NOPREFIX 0x80L    // & is shown, not taken as a mnemonic

// ---- List box styles ("LISTBOX") ----------------------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// ---- Combo box and scroll bar styles ("COMBOBOX", "SCROLLBAR") -----------------------------------------
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

// ---- Borland-look controls ----------------------------------------------------------------------------
// "BorBtn": the low four bits are the BS_ kind (push / default push). The button's picture is bitmap
// resource (button id + 1000) when the program has one: without BBS_BITMAP it is a symbol drawn left of
// the caption (OK 1001, Cancel 1002, Yes 1006, No 1007, Help 1998 ...); with BBS_BITMAP it is the whole
// face and the caption only gives the mnemonic; BBS_BITMAP without such a bitmap leaves the face empty
// for the program to draw into.
#define BBS_BITMAP 0x8000L
#define BBS_PARENTNOTIFY 0x2000L
#define BBS_OWNERDRAW 0x4000L
// "BorShade": the low four bits are the kind.
#define BSS_GROUP 0x0001L    // recessed grey group panel
#define BSS_HDIP 0x0002L     // horizontal dip line
#define BSS_VDIP 0x0003L     // vertical dip line
#define BSS_HBUMP 0x0004L    // horizontal raised line
#define BSS_VBUMP 0x0005L    // vertical raised line
#define BSS_RGROUP 0x0006L   // raised grey group panel
#define BSS_TYPEMASK 0x000FL
#define BSS_CAPTION 0x8000L  // the text is drawn as a caption on the panel's top edge
#define BSS_CTLCOLOR 0x4000L
#define BSS_NOPREFIX 0x2000L
#define BSS_LEFT 0x0000L
#define BSS_CENTER 0x0100L
#define BSS_RIGHT 0x0200L
// "BorRadio" and "BorCheck" take the BS_ kinds (BS_AUTORADIOBUTTON, BS_AUTOCHECKBOX ...).

// ---- Gauge control ("zYzGauge") ------------------------------------------------------------------------
// The gauge keeps its settings in messages; no style bits beyond WS_ are given to it by the scripts.
