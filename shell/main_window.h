// korvan30's entry, its one top-level window (class "KORVAN30") with the menu and its hints, and the
// help conventions every dialog follows: the help path, the help calls and the F1 accelerator.
#pragma once
#include "win/types.h"

#define MAIN_CLASS "KORVAN30"
#define HELP_FILE_NAME "KORVAN3U.HLP"
#define HELP_PATH_SIZE 81
// The longest program directory (with its final '\') that still gets the help file's name.
#define HELP_DIR_MAX 67

// Commands the main window forwards to the main panel, and its own.
#define CMD_OPEN_FILE 333
#define CMD_LOAD_DEFAULTS 340

// Help topics of the program's help file.
enum {
    HELP_SELECT_FILES = 107,
    HELP_ENCRYPT = 108,
    HELP_DECRYPT = 109,
    HELP_WIPE = 110,
    HELP_SETUP = 116,
    HELP_PASSWORD = 117,
    HELP_MAIN_PANEL = 120,
    HELP_USER_PASSWORDS = 135,
};

struct ProgramState {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;
    HWND main_panel = nullptr;
    HACCEL accelerators = nullptr;
    char program_path[261] = ""; // as the platform reports the program file
    char help_path[HELP_PATH_SIZE] = "";
};
extern ProgramState g_program;

// The program entry: registers the classes, creates and shows the main window, opens the command
// line's file and runs the message loop. Returns the quit message's value, 0 when start-up fails.
int korvan30_main(HINSTANCE instance, HINSTANCE previous, LPCSTR command_line, int show);

// The main window's procedure. The platform's headers already use the name WNDPROC for the type of a
// window procedure, so this one lives in a namespace of its own.
namespace main_window {
LRESULT WNDPROC(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
}

// The help path from the program path: its directory and "KORVAN3U.HLP" when the directory has at
// most 67 characters, else the directory and "?" (a name that cannot exist).
void make_help_path(void);
void form_help_path(LPCSTR program_path, LPSTR help_path);

// Help calls on the program's help file.
void show_help_topic(DWORD context);
void show_help_index(void);
void show_using_help(void);

// The hint string of a menu item (WM_MENUSELECT's item and flags): 50, a blank line, for pop-up
// titles, separators, the closed menu and items without a hint.
UINT menu_hint_string(UINT item, UINT flags);
