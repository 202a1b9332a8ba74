// The four list operations over a list box of the platform.
#pragma once
#include "selection/list_access.h"

// The operations for list box `list`; the result refers to the window, not to a copy of its lines.
ListAccess listbox_access(HWND list);
// The same for control `id` of a dialog.
ListAccess dialog_list_access(HWND dialog, int id);
