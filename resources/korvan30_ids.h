// Resource numbers of korvan30: dialog templates, controls, commands, bitmaps. Shared by korvan30.rc
// and the program's C++ code; the string table is addressed by its catalogue numbers directly.
#pragma once
#include "win/dialog_ids.h"

// ---- Dialog templates ---------------------------------------------------------------------------------
#define DLG_MAIN_PANEL 1
#define DLG_ENCRYPT_PASSWORD 2
#define DLG_ABOUT 3
#define DLG_WARNING 4
#define DLG_INFORMATION 5
#define DLG_STATUS 7
#define DLG_SETUP 8
#define DLG_SELECT_FILES 9
// FILE_INFO_TEMPLATE in file_info_dialog.h repeats this 10, while the dialog opens through this
// name; the two have to change together.
#define DLG_FILE_INFO 10
#define DLG_QUESTION 11
#define DLG_OUTPUT_DIR 12
// Templates 13 to 15 all run through job_dialog, so they share the upper list 303 and the move
// buttons 219 to 222; the lower list has its own id in each.
#define DLG_DECRYPT_FILES 13
#define DLG_WIPE_FILES 14
#define DLG_ENCRYPT_FILES 15
#define DLG_DEFAULT_PASSWORDS 16
#define DLG_LOCK_SCREEN 18
#define DLG_DECRYPT_PASSWORD 19

// ---- Standard buttons (IDOK ... IDNO: win/dialog_ids.h) -----------------------------------------------
#define ID_ALL 224
#define ID_HELP 998

// ---- Menu and button commands -------------------------------------------------------------------------
#define CM_HELP_ENCRYPT 52
#define CM_HELP_DECRYPT 53
#define CM_HELP_WIPE 54
#define CM_HELP_USING 56
#define CM_ABOUT 57
#define CM_HELP_SELECT 58
#define CM_DEFAULT_PASSWORDS 59
#define CM_LOCK_SCREEN 63
#define CM_DECRYPT 200
#define CM_ENCRYPT 201
#define CM_SETUP 202
#define CM_WIPE 204
#define CM_SELECT_FILES 207
#define CM_EXIT 214
#define CM_HELP_F1 900
// Equal to ID_HELP, so a WM_COMMAND carrying 998 cannot tell the two apart, and one switch cannot
// have a case for both.
#define CM_HELP_CONTENTS 998

// ---- Controls -----------------------------------------------------------------------------------------
#define ID_ABOUT_NAME 100
#define ID_NAME_FIELD 240      // input file / current file / start / pathname
#define ID_OUTPUT_FIELD 241    // output file / archive file
#define ID_DIR_TEXT 242
#define ID_SIZE_TEXT 243
#define ID_DATE_TEXT 244
#define ID_HINT_LINE 245
#define ID_PASSWORD 246
#define ID_CONFIRMATION 247
#define ID_RANDOM 248
#define ID_WIN_VERSION 249
#define ID_WIN_MODE 250
#define ID_DOS_VERSION 251
#define ID_PROCESSOR 252
#define ID_FREE_MEMORY 253
#define ID_FREE_RESOURCES 254
#define ID_WARNING_TEXT 255
#define ID_INFO_TEXT 256
#define ID_STATUS_TEXT 258
#define ID_FILES_LEFT 259
#define ID_BYTES_LEFT 260
#define ID_SIZE_TOTAL 261
#define ID_SIZE_FILE 262
#define ID_PERCENT_TOTAL 263
#define ID_PERCENT_FILE 264
#define ID_GAUGE_FILE 265
#define ID_GAUGE_TOTAL 266
#define ID_MASK_FIELD 267
#define ID_CLOCK 268
// The job dialogs show whole kilobytes here, remainder dropped: two files of 3000 bytes together
// read as 2 KByte.
#define ID_TOTALS_LINE 269
#define ID_SELECTION_KB 270
#define ID_SPACE_LEFT_KB 271
#define ID_QUESTION_TEXT 275
#define ID_EXTENSION 276
#define ID_DEFAULT_8 277
#define ID_DEFAULT_16 278
#define ID_DEFAULT_24 279
// Numbers 205, 206 and 208 to 212 fill gaps between the CM_ commands 200 to 214; a new button here
// has to avoid both sets, since both arrive as WM_COMMAND ids.
#define ID_MAKE_KEY 205
#define ID_SETUP_SAVE 206
#define ID_REJECT_ALL 208
#define ID_REJECT 209
#define ID_SELECT_ALL 210
#define ID_DESELECT_ALL 211
#define ID_UPDATE 212
#define ID_RECURSIVE 215
#define ID_MASK_BUTTON 216
#define ID_START_DIR 218
// Buttons 220 to 222 start disabled; a selection change in a list enables its move-marked button,
// and a move disables it again.
#define ID_MOVE_ALL 219
#define ID_MOVE_ALL_BACK 220
#define ID_MOVE_MARKED 221
#define ID_MOVE_MARKED_BACK 222
#define ID_DEFAULT_PASSWORD 226
#define ID_SAVE_DEFAULTS 227
#define ID_VIEW_DEFAULTS 228
#define ID_FILE_LIST 300
#define ID_DIR_LIST 301
#define ID_PENDING_LIST 302
#define ID_UPPER_LIST 303
#define ID_LOWER_DECRYPT 304
#define ID_LOWER_WIPE 305
#define ID_LOWER_ENCRYPT 306
// Not in the order of the algorithm numbers: File Information maps 0 to 376 and 1, 2, 3 to 373,
// 374, 375 through a table, so adding the algorithm to 373 would mark the wrong button.
#define ID_ALG_DES1 373
#define ID_ALG_DES2 374
#define ID_ALG_DES3 375
#define ID_ALG_SROTOR 376
#define ID_STATUS_ORIGINAL 377
#define ID_STATUS_ENCRYPTED 378
#define ID_PROMPT_WIPE 379
#define ID_PROMPT_OVERWRITE 380
#define ID_ATTR_ARCHIVE 381
#define ID_ATTR_SYSTEM 382
#define ID_ATTR_HIDDEN 383
#define ID_ATTR_READONLY 384
// The DeCrypt Files dialog loads this box from g_settings.CDR and writes it back on OK only, so
// Cancel keeps the old setting; 387 does the same for RED in Wipe Files.
#define ID_OPT_CDR 385
#define ID_OPT_FWE 386
#define ID_OPT_RED 387
#define ID_OPT_HVE 388
#define ID_OPT_DNW 389
#define ID_STATUS_SELECTION 390
#define ID_OPT_NDC 391
#define ID_OPT_NDW 392
#define ID_OPT_IMR 393
#define ID_OPT_UND 394
#define ID_PIC_WARNING 901
#define ID_PIC_QUESTION 902
#define ID_PIC_INFORMATION 904
#define ID_PIC_LEFT 905
#define ID_PIC_RIGHT 906

// ---- Bitmaps ------------------------------------------------------------------------------------------
// Status dialog pictures, 32 x 32: 100-105 animation frames, 106/107 end pictures, 108 cancelled.
#define BMP_ANIM_FIRST 100
// Follows the last animation frame, 105, directly: a seventh frame would need this and the later
// numbers moved.
#define BMP_DONE_LEFT 106
#define BMP_DONE_RIGHT 107
#define BMP_CANCELLED 108
// Button faces: "BorBtn" id + 1000 (see win/styles.h).
#define BMP_FACE_OFFSET 1000
