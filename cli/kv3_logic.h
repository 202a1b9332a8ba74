// What kv3 takes from korvan30's window-free program logic and the engine, in the few shapes kv3
// needs: loading the options and default passwords, the selection's tree walk and look-up, the key
// buffers, and the drive checks of the output directory dialog.
#pragma once
#include "engine/key_buffers.h"
#include "win/types.h"

#include <string>
#include <vector>

struct Entry {
    std::string path; // full DOS path (OEM)
    LONG size;
};

// Loads the settings record from KORVAN30.INI (and, when asked, the stored default passwords).
void kv3_load_program_state(bool default_passwords);

// What the tree walk said about an entry it left out (or a link it took): a TreeNote of
// selection/selection_list.h, the folder (DOS, OEM) and the name (OEM; UTF-8 when it has no DOS form).
struct TreeNoteLine {
    int what;
    std::string dir;
    std::string name;
};
// The files below a DOS directory as the Select Files dialog's recursive update collects them (mask
// "*.*"), with a note for everything it leaves out; case_twins takes names that differ only in case
// too. Returns the number collected, or the negated limit when the tree holds more than a selection
// takes.
int collect_files_below(const std::string& dos_dir, bool case_twins, std::vector<Entry>& out,
                        std::vector<TreeNoteLine>& notes);
bool tree_note_is_link(int what);
bool tree_note_is_hidden(int what);
bool tree_note_is_taken_link(int what);
bool tree_note_is_case_twin(int what);
// Size of one file; false when it is not found.
bool look_up_size(const std::string& dos_path, LONG& size);

int change_directory_to(const char* dos_path);

// Listing lines: the line for the terminal (UTF-8), and the member name and packed size a line holds.
std::string listing_line_for_terminal(const char* line);
std::string member_name_from_line(const std::string& line);
LONG member_size_from_line(const std::string& line);
