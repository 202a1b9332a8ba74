// The Information, Warning and Question boxes: each shows the message text buffer.
#pragma once
#include "win/types.h"

BOOL INFODLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
BOOL WARNINGDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
BOOL QUESTIONDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Opened modally, owned by the active window. Results: Information 0; Warning 1 "&Yes", 0 "&No";
// Question 0 "&Yes", 1 "&No", 2 "&All".
int information_box();
int warning_box();
int question_box();

// Makes the engine's boxes these dialogs.
void install_box_presenter(HINSTANCE instance);
