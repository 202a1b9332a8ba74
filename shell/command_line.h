// The file named on korvan30's command line, as the program opens it.
#pragma once
#include <string>

// A file manager and a terminal name host files; the program opens DOS paths. A host path (one with a
// '/' and no drive letter) becomes its full DOS path on the drive map, also when the file or its
// directory is missing, so that the program says which directory it cannot enter; anything else (a
// DOS path already, a bare name) stays as given. false, with a line on standard error, for a host path
// that lies on no drive of the map or has a name without a DOS form.
bool command_line_file(const char* arg, std::string& out);
