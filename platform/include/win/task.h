// Tasks of the Win16-shaped layer: starting a program with WinExec, and the critical-error mode.
#pragma once
#include "win/types.h"

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

// Sets the error mode for this task and returns the previous one. The layer shows no critical-error
// box in any mode (an unready drive reads as a missing file); the mode is kept for the programs.
UINT SetErrorMode(UINT mode);

// Starts a program. Only the layer's in-process tasks can be started: "PROGMAN" (any case, with or
// without .EXE and a directory) is the Program Manager stand-in (win/dde.h). Anything else returns 2
// (file not found), so that no command text from outside reaches a host shell. A value above 31 means
// the task runs.
UINT WinExec(LPCSTR cmdLine, UINT show);
