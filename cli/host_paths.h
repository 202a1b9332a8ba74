// kv3 takes host paths; the engine works on DOS paths of the drive map. These turn one into the other.
#pragma once
#include <string>

// The absolute, lexically normal form of a host path ("." and ".." folded, no double slashes), taken
// relative to the process's current directory.
std::string absolute_host_path(const std::string& path);

// Maps a host path onto its drive: the drive whose directory holds it (the longest match) and the DOS
// path below it, in the OEM character set. 0 on success; 1 with a reason in error when no drive holds the
// path, a name has no OEM form, or the DOS path would be longer than max_length characters.
int host_to_dos(const std::string& host_path, int max_length, std::string& dos_path, std::string& error);

// A DOS path (OEM) for messages on the terminal (UTF-8).
std::string dos_for_terminal(const std::string& dos_path);

// true when dos_path lies below dir (which ends in '\'), ignoring case as the drives do.
bool dos_path_below(const std::string& dos_path, const std::string& dir);
