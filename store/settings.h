// The settings store: the settings record (engine/settings_record.h) loaded from and saved to
// KORVAN30.INI, section [KORVAN30], and the archive extension's association in WIN.INI.
#pragma once
#include "engine/settings_record.h"
#include "win/types.h"

#define SETTINGS_FILE "KORVAN30.INI"
#define SETTINGS_SECTION "KORVAN30"

// Once, while the main window is being created: the WIN.INI association, then the record.
void load_settings(void);
// The record alone, without the association: for front ends that are not the program the File
// Manager should start.
void load_settings_record(void);
// Writes DEA and the eleven flags; then takes the first 3 characters of extension (nullptr: the
// record's own) into the archive extension and writes it under EXT when it is valid. Returns whether
// the extension was valid and stored.
BOOL save_settings(LPCSTR extension);
// Writes the main window's position under L and T.
void save_window_position(int left, int top);
// Letters and digits only, at most 3 characters; the empty text is valid.
BOOL is_valid_extension(LPCSTR text);
