// VER of the Win16-shaped layer: installing one file into place, expanding it on the way.
#pragma once
#include "win/types.h"

#define VIFF_FORCEINSTALL 0x0001
#define VIFF_DONTDELETEOLD 0x0002

// Result bits of VerInstallFile (0: the file is in place).
#define VIF_TEMPFILE 0x00000001L        // the temporary copy is left in the destination directory
#define VIF_MISMATCH 0x00000002L        // an existing destination differs (only without VIFF_FORCEINSTALL)
#define VIF_SRCOLD 0x00000004L
#define VIF_DIFFLANG 0x00000008L
#define VIF_DIFFCODEPG 0x00000010L
#define VIF_DIFFTYPE 0x00000020L
#define VIF_WRITEPROT 0x00000040L       // the destination is read-only
#define VIF_FILEINUSE 0x00000080L
#define VIF_OUTOFSPACE 0x00000100L      // writing the temporary copy failed
#define VIF_ACCESSVIOLATION 0x00000200L
#define VIF_SHARINGVIOLATION 0x00000400L
#define VIF_CANNOTCREATE 0x00000800L    // no temporary copy could be created in the destination directory
#define VIF_CANNOTDELETE 0x00001000L
#define VIF_CANNOTRENAME 0x00002000L    // the temporary copy could not replace the destination
#define VIF_CANNOTDELETECUR 0x00004000L
#define VIF_OUTOFMEMORY 0x00008000L
#define VIF_CANNOTREADSRC 0x00010000L   // the source is missing, unreadable or a damaged compressed file
#define VIF_CANNOTREADDST 0x00020000L
#define VIF_BUFFTOOSMALL 0x00040000L    // the temporary name did not fit (*tmpLen then holds the size needed)

// Installs srcDir\srcName as destDir\destName: the source is expanded when it is an SZDD file (and
// checked against the length its header records), written to a new temporary file in destDir and
// moved over the destination in one step, so that a failure leaves the old file as it was. The
// installed file takes the source's modification time; a program (an ELF image or a "#!" script)
// becomes executable on the host. Without VIFF_FORCEINSTALL an existing destination with other
// contents is left alone and the copy kept (VIF_MISMATCH | VIF_TEMPFILE, its name in tmpFile).
// curDir is not used. tmpFile (*tmpLen bytes) receives the temporary file's name when one is kept.
DWORD VerInstallFile(UINT flags, LPCSTR srcName, LPCSTR destName, LPCSTR srcDir, LPCSTR destDir, LPCSTR curDir,
                     LPSTR tmpFile, UINT* tmpLen);

// Called between the pieces VerInstallFile reads and writes (done and total count the bytes of both),
// so that a program can keep its windows painted while a file comes from slow media. None: no calls.
using VERPIECEPROC = void (*)(DWORD done, DWORD total);
void VerInstallPieceHook(VERPIECEPROC hook);
