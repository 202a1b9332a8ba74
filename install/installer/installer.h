// The installer's operations and module state: copy engine, dialogs and progress bar, the program
// group through DDE, start-up and the main sequence, and the record of what was installed.
#pragma once
#include "install/script.h"
#include "win/resources.h"
#include "win/windows.h"
#include <cstdio>

// ---- Module state ---------------------------------------------------------------------------------------
#define INSTALL_DIR_MAX 64 // the install dialog's field
#define PATH_MAX_SHORT 259 // source paths, the source directory, the disk prompt's path: the DOS limit
#define DEST_DIR_MAX 131   // a destination directory

extern HINSTANCE g_instance;
extern HWND g_mainWindow;
extern HWND g_ddeWindow;
extern char g_sourceDir[PATH_MAX_SHORT + 1];
extern COLORREF g_barColour;   // blue, or black on a two-colour screen
extern COLORREF g_lightColour; // white
extern char g_errorText[512];   // the error dialog's text
extern char g_diskId;           // the disk prompt's disk
extern LPSTR g_diskDirectory;   // and its directory buffer (PATH_MAX_SHORT + 1 bytes)

// ---- Copy engine ----------------------------------------------------------------------------------------
// Results of qpCopy and copyOneFile.
#define COPY_OK 0
#define COPY_QUIT_AFTER 1
#define COPY_NOT_FOUND 2
#define COPY_PATH_NOT_FOUND 3
#define COPY_QUIT_BEFORE 18
#define COPY_INSTALL_FAILED 31
#define COPY_RECORD_FAILED 29 // the file landed but the record could not be written (a write error)

// Events qpCopy sends to its event routine.
#define EV_ERROR 1
#define EV_FILE 2
#define EV_DISK 3
#define EV_FILTER 4
#define EV_BEGIN 5
#define EV_END 6

using COPYEVENTPROC = int (*)(int code, int value, LPSTR text);

int checkFreeSpace(void);
int copySection(LPCSTR name);
int qpCopy(LPCSTR source, LPCSTR dest, COPYEVENTPROC events);
int copyEvent(int code, int value, LPSTR text);
int copyOneFile(LPCSTR source, LPCSTR destDir);
// out holds outSize bytes; a result that would not fit leaves out empty (and returns 1 as always; the
// copy then reports the path as not found instead of using a cut one).
int expandDiskPath(LPCSTR text, LPSTR out, UINT outSize);
int diskDirectory(char disk, LPSTR out, UINT outSize);
// The [Disketten] line of a disk (key compared without regard to case), or nullptr.
LPCSTR diskLine(char disk);
int reportCopyError(int code, LPCSTR path);
int askForDisk(char disk, LPSTR directory);
// Forgets the directories typed at disk prompts (part of installerReset).
void copyReset(void);


// ---- Dialogs and progress bar ---------------------------------------------------------------------------
LPSTR loadText(UINT id, LPSTR buffer);
int runDialog(int templateId, HWND owner, DLGPROC proc);
void prepareDialog(HWND dialog);
int confirmExit(UINT id);
void warnBox(UINT id);
HWND progressOpen(HWND owner);
int progressClose(void);
void progressText(int control, LPCSTR format, ...);
void progressRange(WORD range);
void progressPos(WORD pos);
void progressStep(WORD step);
int pumpMessages(void);
// Brings the progress dialog up to date on the screen now, handling no input: before each file and
// between the pieces of one (progressPiece is VerInstallFile's piece hook), and after a dialog over it.
void progressPaint(void);
void progressPiece(DWORD done, DWORD total);
BOOL registerProgressBar(HINSTANCE instance);
HWND progressWindow(void);

BOOL QPINSTALLDLG(HWND, UINT, WPARAM, LPARAM);
BOOL QPDISKDLG(HWND, UINT, WPARAM, LPARAM);
BOOL QPERRORDLG(HWND, UINT, WPARAM, LPARAM);
BOOL PRODLGPROC(HWND, UINT, WPARAM, LPARAM);
LRESULT PROBARPROC(HWND, UINT, WPARAM, LPARAM);

// ---- Program Manager group ------------------------------------------------------------------------------
int buildGroups(HWND owner);
void writeProgmanWindow(void);
// The profile value for a screen of w x h pixels: a tenth of margin left, top and right, a fifth below.
void progmanWindowText(int w, int h, LPSTR out, UINT size);
HWND progmanOpen(LPCSTR group, BOOL deleteFirst);
int progmanClose(void);
HWND ddeConnect(LPCSTR application, LPCSTR topic);
WORD ddeExec(HWND server, LPCSTR command);
WORD ddeWaitAck(HWND server);
LRESULT DDEWNDPROC(HWND, UINT, WPARAM, LPARAM);
// Formats one command into buf (size bytes); 0, with nothing in buf, when it would not fit or when an
// argument holds a character that would change the command's structure.
int formatCommand(LPSTR buf, UINT size, LPCSTR format, ...) __attribute__((format(printf, 3, 4)));

// ---- Start-up and main sequence -------------------------------------------------------------------------
int installerInit(HINSTANCE instance, HINSTANCE previous);
int installerMain(HINSTANCE instance, HINSTANCE previous);
// Registers "ddeClass" (first instance only) and creates the DDE client window; 0 on failure.
int ddeInit(HINSTANCE instance, HINSTANCE previous);
LRESULT APPWNDPROC(HWND, UINT, WPARAM, LPARAM);
// Clears the module state (tests run the installer more than once in one process).
void installerReset(void);

// ---- Record of the installation and removal --------------------------------------------------------------
// The record lists every installed file and every program group, one per line, in INSTALL.LOG in the
// install directory. Once recordLoad has opened it, every change is written at once.
#define RECORD_NAME "INSTALL.LOG"
#define RECORD_OK 0
#define RECORD_FOREIGN 1 // the install directory holds an INSTALL.LOG this installer did not write
void recordFile(LPCSTR dosPath);
void recordGroup(LPCSTR group);
void recordDir(LPCSTR dosPath);
// Writes the record into the install directory; 0 on success.
int recordWrite(void);
void recordClear(void);
// Starts from the record an earlier installation into the same directory left, so that installing
// again keeps what the first one made; RECORD_FOREIGN (nothing loaded, nothing to be written) when the
// directory's INSTALL.LOG is not one of this installer's records.
int recordLoad(void);
// Whether a write of the record failed during this run.
int recordFailed(void);
// The record's DOS path in the install directory.
LPCSTR recordPath(void);
// Removes what the record in host directory dir lists (the files, the record, this installation's
// menu items, the directory itself when it is then empty), and nothing else. Messages go to err.
// 0 on success; a record this installer did not write is refused.
int removeInstallation(const char* hostDir, std::FILE* out, std::FILE* err);
