// The settings store: the settings record (engine/settings_record.h) loaded from and saved to
// KORVAN30.INI, section [KORVAN30], and the archive extension's association in WIN.INI.
#pragma once
#include "engine/key_buffers.h"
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
// The algorithm DEA names: 0 S-Rotor, 1 DES I, 2 DES II, any other value DES III (the main panel's
// choice at start; the Setup dialog shows no button for a value beyond 3).
Algorithm default_algorithm(void);
// Reads EXT again into the archive extension, as load_settings does (the Setup dialog's Cancel, when the
// extension buffer holds an invalid text); nothing else is re-read.
void reload_extension(void);
// The main window's position under L and T as written (a negative position reads back negative); def
// when the key is missing or holds no number.
int read_window_position(LPCSTR key, int def);
// Writes the main window's position under L and T.
void save_window_position(int left, int top);
// Letters and digits only, at most 3 characters; the empty text is valid.
BOOL is_valid_extension(LPCSTR text);
