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

// Controls of the status dialog, which show what the job tells (the dialog is the engine's sink).
enum {
    IDC_STATUS_WORD = 258,
    IDC_CURRENT_FILE = 240,
    IDC_ARCHIVE_FILE = 241,
    IDC_FILES_LEFT = 259,
    IDC_BYTES_LEFT = 260,
    IDC_TOTAL_DONE = 261,
    IDC_FILE_DONE = 262,
    IDC_TOTAL_PERCENT = 263,
    IDC_FILE_PERCENT = 264,
    IDC_GAUGE_FILE = 265,
    IDC_GAUGE_TOTAL = 266,
};
#define CMD_ANIMATION_STEP 330
#define GAUGE_SET_POSITION (1024 + 2)

extern HWND g_status_dialog;
extern int g_job_command; // 325, 326, 327; 0 when no dialog is open

BOOL STATUSDLGPROC(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Stores the job command and opens the dialog modally; returns the dialog's result.
int run_status_dialog(HINSTANCE instance, HWND owner, int command);
