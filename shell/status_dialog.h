// The status dialog (template 7): runs the job one timer tick after it is shown, shows the engine's
// progress, offers Cancel while the job runs and the end text afterwards.
#pragma once
#include "win/types.h"

#define JOB_WIPE 325
#define JOB_ENCRYPT 326
#define JOB_DECRYPT 327
#define CMD_JOB_DONE 334
#define CMD_JOB_STOPPED 335
#define STATUS_TIMER 332
#define STATUS_TEMPLATE 7

extern HWND g_status_dialog;
extern int g_job_command; // 325, 326, 327; 0 when no dialog is open

BOOL STATUSDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Stores the job command and opens the dialog modally; returns the dialog's result.
int run_status_dialog(HINSTANCE instance, HWND owner, int command);
