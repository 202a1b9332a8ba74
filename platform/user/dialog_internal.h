// Dialog creation from an in-memory template (the compiled resources, message boxes, tests).
#pragma once
#include "user/user_internal.h"

namespace kv::user {
HWND create_dialog_from(HINSTANCE inst, const DialogTemplateT& t, HWND owner, DLGPROC proc, LPARAM init,
                        bool modal);
int run_modal(HINSTANCE inst, const DialogTemplateT& t, HWND owner, DLGPROC proc, LPARAM init,
              bool system_modal);
} // namespace kv::user
