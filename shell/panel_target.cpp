// The panel values shared with the job dialogs, and the F1 poll of the modal dialogs.
#include "shell/panel_target.h"
#include "win/keys.h"
#include "win/user.h"

PanelTarget g_panel;
void (*g_show_help)(HWND dialog, DWORD topic) = nullptr;

void poll_help_key(HWND dialog, DWORD topic) {
    if ((GetKeyState(VK_F1) & 0x8000) && GetActiveWindow() == dialog && g_show_help) g_show_help(dialog, topic);
}
