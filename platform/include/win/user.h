// Windows, messages, dialogs, controls, menus, timers, cursors and hooks of the Win16-shaped layer.
//
// Message parameter layouts follow the 16-bit conventions the programs are written for:
//   WM_COMMAND      wParam = command / control id, lParam = MAKELONG(control window, notification code)
//   WM_CTLCOLOR     wParam = HDC, lParam = MAKELONG(control window, CTLCOLOR_xxx)
//   WM_MENUSELECT   wParam = item id (or the pop-up's HMENU when MF_POPUP), lParam = MAKELONG(flags, menu);
//                   the closed menu is flags 0xFFFF with menu 0
//   WM_ACTIVATE     wParam = WA_xxx, lParam = MAKELONG(other window, minimised)
//   WM_SETCURSOR    wParam = window under the cursor, lParam = MAKELONG(hit-test code, mouse message)
// so window and menu handles fit into 16 bits: HWND and HMENU values are small table numbers (1..0xFFFF)
// carried in pointer-typed handles; (HWND)LOWORD(lParam) gives the window back.
// Control messages (EM_, LB_, BM_, STM_) use wParam/lParam as documented beside each; their numbers are
// our own and lie below WM_USER, so WM_USER-based messages of custom controls never collide with them.
#pragma once
#include <cstdarg>
#include "win/types.h"
#include "win/dialog_ids.h"
#include "win/menu_flags.h"
#include "win/styles.h"

using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// ---- Window messages ----------------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C // lParam = const char*
#define WM_GETTEXT 0x000D // wParam = buffer size, lParam = char*; returns length copied
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014 // wParam = HDC; return non-zero when erased
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018 // wParam = shown
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020 // return TRUE when the cursor was set
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028 // wParam = window (lParam != 0) or direction (0 next, 1 previous)
#define WM_DRAWITEM 0x002B   // lParam = DRAWITEMSTRUCT*
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030 // wParam = HFONT (0: system font), LOWORD(lParam) = redraw
#define WM_GETFONT 0x0031 // returns the HFONT, 0 for the system font
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084 // lParam = MAKELONG(screen x, screen y); returns HTxxx
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087 // lParam = MSG* of the key being routed (may be 0); returns DLGC_xxx
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1 // wParam = HTxxx, lParam = MAKELONG(screen x, screen y)
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN                                                                                           \
    0x0100 // wParam = virtual key, lParam = repeat | scan << 16 | flags (bit 29 Alt, 30 was down, 31 up)
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102 // wParam = character (code page 1252)
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104 // 260
#define WM_SYSKEYUP 0x0105   // 261
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110 // wParam = first tab-stop control, lParam = init parameter; TRUE: set that focus
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112 // 274; wParam = SC_xxx
#define WM_TIMER 0x0113      // wParam = timer id, lParam = TIMERPROC or 0
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115 // wParam = SB_xxx; the list box scrolls itself, the mouse wheel sends it
// Scroll requests (WM_VSCROLL / WM_HSCROLL wParam).
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_TOP 6
#define SB_BOTTOM 7
#define WM_INITMENU 0x0116      // wParam = HMENU
#define WM_INITMENUPOPUP 0x0117 // wParam = HMENU, lParam = MAKELONG(index, system menu)
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121 // wParam = MSGF_DIALOGBOX / MSGF_MENU, lParam = window
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200 // wParam = MK_xxx, lParam = MAKELONG(client x, client y)
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#ifndef WM_DDE_FIRST
#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE 0x03E0
#define WM_DDE_TERMINATE 0x03E1
#define WM_DDE_ADVISE 0x03E2
#define WM_DDE_UNADVISE 0x03E3
#define WM_DDE_ACK 0x03E4
#define WM_DDE_DATA 0x03E5
#define WM_DDE_REQUEST 0x03E6
#define WM_DDE_POKE 0x03E7
#define WM_DDE_EXECUTE 0x03E8
#define WM_DDE_LAST 0x03E8
#endif
#define WM_USER 0x0400

// WM_COMMAND parameter access (16-bit layout).
#define GET_WM_COMMAND_ID(wp, lp) ((int)(WORD)(wp))
#define GET_WM_COMMAND_HWND(wp, lp) ((HWND)(std::uintptr_t)LOWORD(lp))
#define GET_WM_COMMAND_CMD(wp, lp) ((int)HIWORD(lp))

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ENTERIDLE
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
// Mouse key flags
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Hit-test codes
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTSIZE 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// WM_CTLCOLOR types (HIWORD(lParam))
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif

// ---- Dialog codes and dialog messages -----------------------------------------------------------------
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0) // returns MAKELONG(id, DC_HASDEFID) or 0
#define DM_SETDEFID (WM_USER + 1) // wParam = id
#define DC_HASDEFID 0x534B

// IDOK ... IDNO and IDHELP: win/dialog_ids.h

// Extra window data of dialogs: reached with GetWindowLong/SetWindowLong on any dialog window.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 8
#define DWL_USER 16
#define DLGWINDOWEXTRA 24

// ---- Buttons ------------------------------------------------------------------------------------------
#define BM_GETCHECK 0x00F0 // returns BST_xxx check state
#define BM_SETCHECK 0x00F1 // wParam = 0 / 1 / 2
#define BM_GETSTATE 0x00F2 // returns check | BST_PUSHED | BST_FOCUS
#define BM_SETSTATE 0x00F3 // wParam = pushed
#define BM_SETSTYLE 0x00F4 // wParam = BS_xxx, LOWORD(lParam) = redraw
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

// ---- Statics ------------------------------------------------------------------------------------------
#define STM_SETICON 0x0170 // wParam = HICON; returns the previous icon
#define STM_GETICON 0x0171

// ---- Edit fields --------------------------------------------------------------------------------------
#define EM_GETSEL 0x00B0 // returns MAKELONG(start, end); wParam/lParam may point to DWORDs
#define EM_SETSEL 0x00B1 // wParam = start, lParam = end (-1: to the end); start -1 removes it
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SETRECTNP 0x00B4
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9 // wParam = flag
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2 // lParam = const char*
#define EM_GETLINE 0x00C4    // wParam = line, lParam = buffer whose first WORD is its size
#define EM_LIMITTEXT 0x00C5  // wParam = maximum characters (0: the default 30000)
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETTABSTOPS 0x00CB
#define EM_SETPASSWORDCHAR 0x00CC // wParam = character (0: show the text)
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF // wParam = flag
#define EM_GETPASSWORDCHAR 0x00D2
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---- List boxes ---------------------------------------------------------------------------------------
#define LB_ADDSTRING 0x0180    // lParam = const char*; returns the index (sorted lists: where it went)
#define LB_INSERTSTRING 0x0181 // wParam = index (-1: at the end), lParam = const char*
#define LB_DELETESTRING 0x0182 // wParam = index; returns the count left
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185    // multiple selection: wParam = select, lParam = index (-1: all)
#define LB_SETCURSEL 0x0186 // single selection: wParam = index (-1: none)
#define LB_GETSEL 0x0187    // wParam = index; returns > 0 when selected
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189 // wParam = index, lParam = char* (large enough); returns the length
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C // wParam = start, lParam = prefix; selects the match
#define LB_DIR 0x018D          // wParam = DDL_xxx, lParam = mask
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F // wParam = start (-1: from the top), lParam = prefix; case-insensitive
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191 // wParam = capacity, lParam = int*; returns how many were stored
#define LB_SETTABSTOPS 0x0192 // wParam = count, lParam = const int* (dialog units); 0: every 32 units
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198 // wParam = index, lParam = RECT*
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A  // wParam = index, lParam = value
#define LB_SELITEMRANGE 0x019B // wParam = select, lParam = MAKELONG(first, last)
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// DlgDirList / LB_DIR attributes
#define DDL_READWRITE 0x0000
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_POSTMSGS 0x2000
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000

// ---- Owner draw ---------------------------------------------------------------------------------------
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    LONG_PTR itemData;
};

// ---- Message boxes ------------------------------------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_MODEMASK 0x3000
#define MB_NOFOCUS 0x8000

// ---- Show, position, relations ------------------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200

#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(std::intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(std::intptr_t)-2)
#define HWND_BROADCAST ((HWND)0xFFFF)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define CW_USEDEFAULT ((int)0x80000000)

// Window data offsets: GetWindowLong/SetWindowLong move pointer-sized values (LONG_PTR) and
// GetWindowWord/SetWindowWord 16-bit ones; non-negative offsets address the cbWndExtra bytes, so a
// pointer stored at offset 0 needs cbWndExtra >= sizeof(LONG_PTR).
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWL_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWL_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GCL_WNDPROC (-24)
#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_STYLE (-26)

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// ---- Messages retrieval and hooks ---------------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3 // lParam = MSG* about to be returned; the hook may change it
#define WH_CALLWNDPROC 4
#define HC_ACTION 0

// ---- Cursors and icons --------------------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// ---- Menus --------------------------------------------------------------------------------------------
// MF_ item flags and the F accelerator flags: win/menu_flags.h
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// ---- System metrics -----------------------------------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

// ---- Structures ---------------------------------------------------------------------------------------
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or (HBRUSH)(COLOR_xxx + 1)
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// ---- Window classes -----------------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out); // FALSE when not registered
int GetClassName(HWND, LPSTR buffer, int size);
WORD GetClassWord(HWND, int offset);
LONG_PTR GetClassLong(HWND, int offset);
LONG_PTR SetClassLong(HWND, int offset, LONG_PTR value);

// ---- Windows ------------------------------------------------------------------------------------------
// For a child window, menu is the control id: (HMENU)(std::uintptr_t)id.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND);
LRESULT DefWindowProc(HWND, UINT msg, WPARAM, LPARAM);
LRESULT CallWindowProc(WNDPROC proc, HWND, UINT msg, WPARAM, LPARAM);

BOOL IsWindow(HWND);
BOOL IsWindowVisible(HWND);
BOOL IsWindowEnabled(HWND);
BOOL IsChild(HWND parent, HWND);
BOOL IsIconic(HWND);
BOOL IsZoomed(HWND);
BOOL EnableWindow(HWND, BOOL enable); // returns TRUE when the window was disabled before
BOOL ShowWindow(HWND, int cmd);       // returns TRUE when the window was visible before
BOOL BringWindowToTop(HWND);
HWND SetActiveWindow(HWND);
HWND GetActiveWindow();
HWND SetFocus(HWND); // returns the window that had the focus
HWND GetFocus();
HWND GetParent(HWND);
HWND SetParent(HWND child, HWND parent);
HWND GetWindow(HWND, UINT relation);
HWND GetTopWindow(HWND);
HWND GetDesktopWindow();
HWND FindWindow(LPCSTR className, LPCSTR title); // either may be null
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);
BOOL EnumWindows(WNDENUMPROC, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC, LPARAM);
BOOL FlashWindow(HWND, BOOL invert);

LONG_PTR GetWindowLong(HWND, int offset);
LONG_PTR SetWindowLong(HWND, int offset, LONG_PTR value); // returns the previous value
WORD GetWindowWord(HWND, int offset);
WORD SetWindowWord(HWND, int offset, WORD value);
BOOL SetProp(HWND, LPCSTR name, LPVOID value);
LPVOID GetProp(HWND, LPCSTR name);
LPVOID RemoveProp(HWND, LPCSTR name);

int GetWindowText(HWND, LPSTR buffer, int size);
int GetWindowTextLength(HWND);
BOOL SetWindowText(HWND, LPCSTR text);

BOOL MoveWindow(HWND, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND, RECT* screen);
BOOL GetClientRect(HWND, RECT* out);
BOOL ClientToScreen(HWND, POINT*);
BOOL ScreenToClient(HWND, POINT*);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRect(RECT*, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT*, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);

// ---- Painting -----------------------------------------------------------------------------------------
HDC BeginPaint(HWND, PAINTSTRUCT*);
BOOL EndPaint(HWND, const PAINTSTRUCT*);
HDC GetDC(HWND);       // client area; GetDC(0) gives a screen-compatible DC
HDC GetWindowDC(HWND); // whole window including the frame
int ReleaseDC(HWND, HDC);
BOOL InvalidateRect(HWND, const RECT* rect, BOOL erase); // window 0: every window
BOOL ValidateRect(HWND, const RECT* rect);
BOOL GetUpdateRect(HWND, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND);
BOOL DrawIcon(HDC, int x, int y, HICON);

// DrawText, DrawFocusRect and the rectangle helpers are in win/gdi.h.

// ---- Messages -----------------------------------------------------------------------------------------
LRESULT SendMessage(HWND, UINT msg, WPARAM, LPARAM); // HWND_BROADCAST: every top-level window
BOOL PostMessage(HWND, UINT msg, WPARAM, LPARAM);    // FALSE for a window that does not exist
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG*, HWND, UINT first, UINT last); // FALSE on WM_QUIT
BOOL PeekMessage(MSG*, HWND, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG*);
LRESULT DispatchMessage(const MSG*);
BOOL InSendMessage();
BOOL WaitMessage();
DWORD GetMessagePos(); // MAKELONG(screen x, screen y) of the last message retrieved
LONG GetMessageTime();
BOOL ReplyMessage(LRESULT);

// ---- Timers and time (the back-end's clock: virtual in the headless back-end) ----------------------------
UINT SetTimer(HWND, UINT id, UINT elapseMs,
              TIMERPROC proc); // returns the id (or a new one for window 0), 0 on failure
BOOL KillTimer(HWND, UINT id);
DWORD GetTickCount();
DWORD GetCurrentTime();

// ---- Keyboard and mouse -------------------------------------------------------------------------------
SHORT GetKeyState(int virtualKey);      // bit 15: down, bit 0: toggled; as of the last message retrieved
SHORT GetAsyncKeyState(int virtualKey); // bit 15: down now
HWND SetCapture(HWND);
void ReleaseCapture();
HWND GetCapture();
HCURSOR LoadCursor(HINSTANCE, LPCSTR name); // IDC_ARROW, IDC_WAIT, IDC_IBEAM, IDC_CROSS
HCURSOR SetCursor(HCURSOR);                 // returns the previous cursor
HCURSOR GetCursor();
int ShowCursor(BOOL show); // returns the new display count
BOOL GetCursorPos(POINT* screen);
BOOL SetCursorPos(int x, int y);
void ClipCursor(const RECT* screen); // null frees the cursor
void GetClipCursor(RECT* out);
void MessageBeep(UINT type);

// ---- Hooks --------------------------------------------------------------------------------------------
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE instance, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK);
LRESULT CallNextHookEx(HHOOK, int code, WPARAM, LPARAM);

// ---- Resources kept by this module ---------------------------------------------------------------------
HICON LoadIcon(HINSTANCE, LPCSTR name); // instance 0 with IDI_xxx: the stock icons
HBITMAP LoadBitmap(HINSTANCE, LPCSTR name);
HMENU LoadMenu(HINSTANCE, LPCSTR name);
HACCEL LoadAccelerators(HINSTANCE, LPCSTR name);
int TranslateAccelerator(HWND, HACCEL, MSG*); // non-zero when the message became a WM_COMMAND

// ---- Menus --------------------------------------------------------------------------------------------
// MF_ item flags and the F accelerator flags: win/menu_flags.h
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU);
HMENU GetMenu(HWND);
BOOL SetMenu(HWND, HMENU);
HMENU GetSubMenu(HMENU, int position);
HMENU GetSystemMenu(HWND, BOOL revert);
int GetMenuItemCount(HMENU);
UINT GetMenuItemID(HMENU, int position); // 0xFFFF for a pop-up, 0 for a separator
UINT GetMenuState(HMENU, UINT item, UINT flags);
int GetMenuString(HMENU, UINT item, LPSTR buffer, int size, UINT flags);
BOOL AppendMenu(HMENU, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU, UINT position, UINT flags);
BOOL RemoveMenu(HMENU, UINT position, UINT flags);
BOOL EnableMenuItem(HMENU, UINT item, UINT flags); // returns the previous state, -1 when missing
DWORD CheckMenuItem(HMENU, UINT item, UINT flags);
BOOL DrawMenuBar(HWND);
BOOL TrackPopupMenu(HMENU, UINT flags, int x, int y, int reserved, HWND owner, const RECT* notUsed);

// ---- Dialogs ------------------------------------------------------------------------------------------
// Templates come from the program's compiled resources (name or MAKEINTRESOURCE(number)).
int DialogBox(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init);
HWND CreateDialog(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND, int result);
LRESULT DefDlgProc(HWND, UINT msg, WPARAM, LPARAM);
BOOL IsDialogMessage(HWND dialog, MSG*);
BOOL MapDialogRect(HWND dialog, RECT*);
LONG GetDialogBaseUnits(); // MAKELONG(horizontal, vertical) of the system font

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM, LPARAM);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Directory lists: fills list box `listId` with the entries matching `pathSpec` (a path with a mask,
// e.g. "C:\\DATA\\*.TXT"); the directory part becomes the current drive and directory, the mask is left
// in pathSpec, and static `staticId` (0: none) shows the current directory. Returns FALSE for a bad path.
int DlgDirList(HWND dialog, LPSTR pathSpec, int listId, int staticId, UINT attributes);
// The selected entry of a directory list: "NAME\" for a directory ("..\" for the parent), "C:" for a
// drive, else the file name; returns TRUE for a directory or drive.
BOOL DlgDirSelect(HWND dialog, LPSTR out, int listId);

// ---- Message boxes ------------------------------------------------------------------------------------
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type); // returns IDxxx, 0 on failure

// ---- Strings ------------------------------------------------------------------------------------------
// wsprintf: printf formats (%s %c %d %u %x %X %ld %lu %lx with flags, width, precision), at most 1024
// characters written including the terminator; returns the length.
int wsprintf(LPSTR out, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
int wvsprintf(LPSTR out, LPCSTR format, std::va_list args);
// AnsiUpper, AnsiLower, lstrcmpi and the other string helpers are in win/kernel.h.
BOOL IsCharAlpha(char);
BOOL IsCharAlphaNumeric(char);
BOOL IsCharUpper(char);
BOOL IsCharLower(char);

// ---- Module set-up ------------------------------------------------------------------------------------
namespace kv::user {
// Registers the built-in classes (BUTTON, STATIC, EDIT, LISTBOX, the dialog class and the Borland-look
// classes "BorDlg", "BorBtn", "BorRadio", "BorCheck", "BorShade"); every call above makes it happen
// lazily, so programs need not call it.
void init();
// Destroys every window, timer and hook and forgets registered classes: tests start clean with it.
void reset();
} // namespace kv::user
