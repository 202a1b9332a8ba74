// Numbers of the sample resource set (shared by sample.rc and the tests).
#pragma once
#include "win/dialog_ids.h"

// Win32 stores strings in blocks of 16 numbers; 1 to 5 all fall into the first block.
#define IDS_HELLO 1
#define IDS_TWO_LINES 2
#define IDS_ESCAPES 3
#define IDS_ANSI 4
#define IDS_EMPTY 5

#define IDD_SAMPLE 100
#define IDM_SAMPLE 101
#define IDA_SAMPLE 102
#define IDB_SAMPLE 103
#define IDI_SAMPLE 104

#define IDC_RADIO1 110
#define IDC_RADIO2 111
#define IDC_CHECK 112
#define IDC_EDIT 113
#define IDC_LIST 114
#define IDC_CTEXT 115
#define IDC_GAUGE 116
#define IDC_PLAINCHECK 117
#define IDC_PLAINRADIO 118
#define IDC_HELPBTN 119
#define IDC_CUSTOM 120

// Clear of the control numbers 110 to 120, so an id in WM_COMMAND stands for either a control or a
// command.
#define IDM_OPEN 200
#define IDM_SAVE 201
#define IDM_RECENT1 202
#define IDM_EXIT 203
#define IDM_HELP 204
