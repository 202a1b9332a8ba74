// The standard dialog command numbers: what DialogBox and MessageBox return and the numbers of the
// buttons that end a dialog. Shared by the window layer, the programs' id headers and the resource
// scripts; keep it to #define lines and comments so that kvrc can read it.
#pragma once

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDHELP 998 // the help button of the bitmap-faced button set
