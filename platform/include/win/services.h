// Services beside USER and GDI: the help viewer and the console-style text window.
#pragma once
#include "win/types.h"

// ---- help -----------------------------------------------------------------------------------------
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_CONTEXTPOPUP 0x0008

// Shows topic `data` (HELP_CONTEXT) or the index (HELP_INDEX) of help file `file` (a DOS path) in
// the help viewer window, opening it when needed; HELP_QUIT closes the viewer. The viewer reports a
// missing or unreadable file, or an unknown context number, in its own window. FALSE only when the
// viewer window cannot be made.
//
// Help files are text in code page 1252:
//   ; a comment line (outside topics only)
//   @topic <context number> <title>     starts a topic; the lines up to the next @topic are its text
//   @index <context number>             names the index topic (default: a contents page of all titles)
//   @keywords <context number>          names the keyword index, which the viewer's Index button shows
// Inside a topic, a blank line separates paragraphs; other lines are joined and wrapped to the window.
// A line starting with two blanks is kept as it is (tables, examples). "@@" at a line start stands
// for a literal '@'. "{text|<context number>}" within one line is a jump: text shown as a link to
// that topic; "{{" is a literal '{'.
// The viewer has the buttons Contents (every title), Index and Back (the topic shown before), and a
// scroll bar when the topic is longer than its window.
BOOL WinHelp(HWND hwnd, LPCSTR file, UINT command, DWORD data);

// ---- console-style text window ----------------------------------------------------------------------
// Runs main_fn with its standard output going to a scrolling text window titled module_path (the
// program's DOS path from GetModuleFileName when module_path is 0). When main_fn returns, the title
// becomes "(Inactive <path>)" and the window stays until the user closes it (Alt+F4, a double click
// on the system-menu box, or the desktop's close); then main_fn's result is returned.
// Without a display (headless back-end) main_fn runs with standard output untouched.
// KV_CONSOLE_LOG=<host path>: every byte shown in the window is also written to that file.
int kv_console_main(int (*main_fn)(), const char* module_path);
