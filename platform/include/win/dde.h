// DDE of the Win16-shaped layer: global atoms, the message layouts, and the Program Manager stand-in.
//
// Messages (numbers 0x3E0-0x3E8 in win/user.h), with the 16-bit lParam halves:
//   WM_DDE_INITIATE  wParam = client window, lParam = MAKELPARAM(application atom, topic atom); sent
//   WM_DDE_ACK       wParam = server window; to INITIATE: sent, MAKELPARAM(application, topic) as new
//                    atoms the client deletes; to EXECUTE: posted, MAKELPARAM(status, command memory)
//   WM_DDE_EXECUTE   wParam = client window, lParam = MAKELPARAM(0, command memory); posted
//   WM_DDE_TERMINATE wParam = the sender; posted
// The command memory is a GMEM_DDESHARE block; global memory handles fit into 16 bits.
#pragma once
#include "win/types.h"
#include <string>
#include <vector>

// Status word of an acknowledgement.
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000

// Global atoms: names (up to 255 characters, compared without regard to case) with a use count.
// Numbers are 0xC000 and above. 0 on failure.
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom); // 0 when the atom is gone or its count dropped; the atom otherwise
ATOM GlobalFindAtom(LPCSTR name);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

namespace kv::progman {

// The stand-in of Program Manager: a hidden top-level window of class "Progman" that answers DDE on
// the application and topic "PROGMAN" and carries out
//   [creategroup(name[,file])]  creates the group, or makes the existing one current
//   [deletegroup(name)]         removes the group with its items and menu files
//   [additem(command,title[,icon file[,icon index[,x,y[,directory]]]])]  adds an item to the current
//                               group (an item of the same title is replaced)
//   [showgroup(name,show)]      accepted; the desktop menu has no group windows
//   [exitprogman(save)]         saves the groups and ends the stand-in
// Groups live in progman.ini in the Windows directory ([Groups] GroupN=name, one section per group
// with its items). Each group is a submenu of the desktop's application menu:
//   $XDG_CONFIG_HOME/menus/applications-merged/korvan-<group>.menu
//   $XDG_DATA_HOME/desktop-directories/korvan-<group>.directory
//   $XDG_DATA_HOME/applications/korvan-<group>-<item>.desktop
// (defaults ~/.config and ~/.local/share). An item's command is a DOS path; its desktop entry starts
// the host program with Exec quoted and escaped as the desktop-entry format asks, so that no title or
// path can add a key or an argument. An item whose program is a help file (.HLP) starts WINHELP.EXE from
// the same directory with that file.
// Starts the stand-in unless it runs; its window, or nullptr when it cannot be made.
HWND start();
// The running stand-in's window, or nullptr.
HWND window();

// One parsed command: its name and arguments (quotes removed).
struct Command {
    std::string name;
    std::vector<std::string> args;
};
// Parses an execute string of one or more "[name(arg,...)]" commands. Arguments are plain text without
// ',', '(', ')', '[', ']' or '"', or are enclosed in double quotes (which may hold ',', '(', ')'; a
// doubled "" stands for one quote). Control characters are refused anywhere. false (commands then
// empty) when the text is malformed in any way.
bool parse_commands(const std::string& text, std::vector<Command>& commands);

// Desktop-entry value escapes: a string value (\s \n \t \r \\), and one Exec argument quoted when it
// needs it, with '"', '`', '$' and '\' escaped inside the quotes and '%' doubled.
std::string escape_value(const std::string& text);
std::string quote_exec_arg(const std::string& arg);

} // namespace kv::progman
