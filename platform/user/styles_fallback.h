// Window, dialog and control styles. win/styles.h is the public list; anything it does not (yet) carry
// is defined here with the same values, so the window manager builds on its own.
#pragma once
#if __has_include("win/styles.h")
#include "win/styles.h"
#endif

#ifndef WS_OVERLAPPED
// Zero sets no bit, so testing a style word against this mask always gives false. A window is
// overlapped when WS_POPUP and WS_CHILD are both clear.
#define WS_OVERLAPPED 0x00000000L
#endif
#ifndef WS_POPUP
// This is bit 31. Where long is 32 bits the literal does not fit a signed long and becomes
// unsigned long, so keep style words in a DWORD and test them with & rather than by sign.
#define WS_POPUP 0x80000000L
#endif
#ifndef WS_CHILD
#define WS_CHILD 0x40000000L
#endif
#ifndef WS_MINIMIZE
#define WS_MINIMIZE 0x20000000L
#endif
#ifndef WS_VISIBLE
#define WS_VISIBLE 0x10000000L
#endif
#ifndef WS_DISABLED
#define WS_DISABLED 0x08000000L
#endif
#ifndef WS_CLIPSIBLINGS
#define WS_CLIPSIBLINGS 0x04000000L
#endif
#ifndef WS_CLIPCHILDREN
#define WS_CLIPCHILDREN 0x02000000L
#endif
#ifndef WS_MAXIMIZE
#define WS_MAXIMIZE 0x01000000L
#endif
#ifndef WS_CAPTION
// Two bits at once: WS_BORDER 0x00800000 plus WS_DLGFRAME 0x00400000. A plain & is already nonzero
// for a window with just a border, so a caption test must compare the masked value with the whole
// of WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#endif
#ifndef WS_BORDER
#define WS_BORDER 0x00800000L
#endif
#ifndef WS_DLGFRAME
#define WS_DLGFRAME 0x00400000L
#endif
#ifndef WS_VSCROLL
#define WS_VSCROLL 0x00200000L
#endif
#ifndef WS_HSCROLL
#define WS_HSCROLL 0x00100000L
#endif
#ifndef WS_SYSMENU
#define WS_SYSMENU 0x00080000L
#endif
#ifndef WS_THICKFRAME
#define WS_THICKFRAME 0x00040000L
#endif
#ifndef WS_GROUP
// Same bit as WS_MINIMIZEBOX below. It starts a control group on a child window and means a
// minimize box on a captioned top-level window, so look at the kind of window before reading it.
#define WS_GROUP 0x00020000L
#endif
#ifndef WS_TABSTOP
// Shares its bit with WS_MAXIMIZEBOX in the same way as WS_GROUP does with WS_MINIMIZEBOX.
#define WS_TABSTOP 0x00010000L
#endif
#ifndef WS_MINIMIZEBOX
#define WS_MINIMIZEBOX 0x00020000L
#endif
#ifndef WS_MAXIMIZEBOX
#define WS_MAXIMIZEBOX 0x00010000L
#endif
#ifndef WS_EX_DLGMODALFRAME
// WS_EX_ values belong in the separate extended style word. Put into the ordinary one, this value
// would read as DS_ABSALIGN on a dialog or BS_DEFPUSHBUTTON on a button.
#define WS_EX_DLGMODALFRAME 0x00000001L
#endif
#ifndef WS_EX_TOPMOST
#define WS_EX_TOPMOST 0x00000008L
#endif
#ifndef DS_ABSALIGN
// The low 16 bits of a style belong to the window's class, so the DS_, BS_, ES_, SS_ and LBS_
// groups reuse the same values and must not be mixed.
#define DS_ABSALIGN 0x01L
#endif
#ifndef DS_SYSMODAL
#define DS_SYSMODAL 0x02L
#endif
#ifndef DS_LOCALEDIT
#define DS_LOCALEDIT 0x20L
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40L
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#endif
#ifndef DS_NOIDLEMSG
#define DS_NOIDLEMSG 0x100L
#endif
#ifndef BS_PUSHBUTTON
// The button kinds up to BS_OWNERDRAW are numbers in the low four bits, not flags. BS_AUTOCHECKBOX
// is 3, which is also 1 | 2, so mask first and compare with ==.
#define BS_PUSHBUTTON 0x00L
#endif
#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x01L
#endif
#ifndef BS_CHECKBOX
#define BS_CHECKBOX 0x02L
#endif
#ifndef BS_AUTOCHECKBOX
#define BS_AUTOCHECKBOX 0x03L
#endif
#ifndef BS_RADIOBUTTON
#define BS_RADIOBUTTON 0x04L
#endif
#ifndef BS_3STATE
#define BS_3STATE 0x05L
#endif
#ifndef BS_AUTO3STATE
#define BS_AUTO3STATE 0x06L
#endif
#ifndef BS_GROUPBOX
#define BS_GROUPBOX 0x07L
#endif
#ifndef BS_USERBUTTON
#define BS_USERBUTTON 0x08L
#endif
#ifndef BS_AUTORADIOBUTTON
#define BS_AUTORADIOBUTTON 0x09L
#endif
#ifndef BS_OWNERDRAW
#define BS_OWNERDRAW 0x0BL
#endif
#ifndef BS_LEFTTEXT
// A true flag above the kind number: 0x23 is an automatic check box with its text on the left.
#define BS_LEFTTEXT 0x20L
#endif
#ifndef ES_LEFT
#define ES_LEFT 0x0000L
#endif
#ifndef ES_CENTER
#define ES_CENTER 0x0001L
#endif
#ifndef ES_RIGHT
#define ES_RIGHT 0x0002L
#endif
#ifndef ES_MULTILINE
#define ES_MULTILINE 0x0004L
#endif
#ifndef ES_UPPERCASE
#define ES_UPPERCASE 0x0008L
#endif
#ifndef ES_LOWERCASE
#define ES_LOWERCASE 0x0010L
#endif
#ifndef ES_PASSWORD
#define ES_PASSWORD 0x0020L
#endif
#ifndef ES_AUTOVSCROLL
#define ES_AUTOVSCROLL 0x0040L
#endif
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef ES_NOHIDESEL
#define ES_NOHIDESEL 0x0100L
#endif
#ifndef ES_OEMCONVERT
#define ES_OEMCONVERT 0x0400L
#endif
#ifndef ES_READONLY
#define ES_READONLY 0x0800L
#endif
#ifndef ES_WANTRETURN
#define ES_WANTRETURN 0x1000L
#endif
#ifndef SS_LEFT
// Static kinds are numbers too, up to SS_LEFTNOWORDWRAP; SS_NOPREFIX lies above them and can be
// added to one, as in 0x82 for right-aligned text.
#define SS_LEFT 0x00L
#endif
#ifndef SS_CENTER
#define SS_CENTER 0x01L
#endif
#ifndef SS_RIGHT
#define SS_RIGHT 0x02L
#endif
#ifndef SS_ICON
#define SS_ICON 0x03L
#endif
#ifndef SS_BLACKRECT
#define SS_BLACKRECT 0x04L
#endif
#ifndef SS_GRAYRECT
#define SS_GRAYRECT 0x05L
#endif
#ifndef SS_WHITERECT
#define SS_WHITERECT 0x06L
#endif
#ifndef SS_BLACKFRAME
#define SS_BLACKFRAME 0x07L
#endif
#ifndef SS_GRAYFRAME
#define SS_GRAYFRAME 0x08L
#endif
#ifndef SS_WHITEFRAME
#define SS_WHITEFRAME 0x09L
#endif
#ifndef SS_USERITEM
#define SS_USERITEM 0x0AL
#endif
#ifndef SS_SIMPLE
#define SS_SIMPLE 0x0BL
#endif
#ifndef SS_LEFTNOWORDWRAP
#define SS_LEFTNOWORDWRAP 0x0CL
#endif
#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x80L
#endif
#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x0001L
#endif
#ifndef LBS_SORT
#define LBS_SORT 0x0002L
#endif
#ifndef LBS_NOREDRAW
#define LBS_NOREDRAW 0x0004L
#endif
#ifndef LBS_MULTIPLESEL
#define LBS_MULTIPLESEL 0x0008L
#endif
#ifndef LBS_OWNERDRAWFIXED
#define LBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef LBS_HASSTRINGS
#define LBS_HASSTRINGS 0x0040L
#endif
#ifndef LBS_USETABSTOPS
#define LBS_USETABSTOPS 0x0080L
#endif
#ifndef LBS_NOINTEGRALHEIGHT
#define LBS_NOINTEGRALHEIGHT 0x0100L
#endif
#ifndef LBS_WANTKEYBOARDINPUT
#define LBS_WANTKEYBOARDINPUT 0x0400L
#endif
#ifndef LBS_EXTENDEDSEL
#define LBS_EXTENDEDSEL 0x0800L
#endif
#ifndef LBS_DISABLENOSCROLL
#define LBS_DISABLENOSCROLL 0x1000L
#endif
// Borland-look button and shade styles.
#ifndef BBS_BITMAP
#define BBS_BITMAP 0x8000L
#endif
#ifndef BBS_PARENTNOTIFY
#define BBS_PARENTNOTIFY 0x2000L
#endif
#ifndef BBS_OWNERDRAW
#define BBS_OWNERDRAW 0x4000L
#endif
#ifndef BSS_GROUP
// The BSS_ values count upward and cannot be combined: BSS_GROUP | BSS_HDIP would give 3, which is
// BSS_VDIP.
#define BSS_GROUP 1L
#endif
#ifndef BSS_HDIP
#define BSS_HDIP 2L
#endif
#ifndef BSS_VDIP
#define BSS_VDIP 3L
#endif
#ifndef BSS_HBUMP
#define BSS_HBUMP 4L
#endif
#ifndef BSS_VBUMP
#define BSS_VBUMP 5L
#endif
#ifndef BSS_RGROUP
#define BSS_RGROUP 6L
#endif
