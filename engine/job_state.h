// Every piece of engine state, in one place with one reset: the running job's flags and counters, the
// header record, the new archive being written, the cipher and writer state that lasts from one call
// to the next, the progress pacing and the engine's switches. The program's own records are in
// engine/program_records.h; the engine reads none of them.
#pragma once
#include "engine/archive_layout.h"
#include "engine/job_request.h"
#include "engine/presenter.h"
#include "win/host_files.h"
#include "win/types.h"
#include <string>
#include <vector>

struct JobState {
    bool stop = false;
    bool errors = false;
    bool confirm_overwrite = false;
    LONG remaining = 0;
    LONG done = 0;
    LONG files_left = 0;
    LONG processed = 0;
    LONG damaged = 0; // test job: members whose data fails its CRC or cannot be decrypted
    // A header before the end marker could not be read (the archive is damaged there).
    bool bad_header = false;
    // The archive the job reads, for messages that name it.
    const char* archive_name = nullptr;
    // Taken from the request when a job starts: the "IMR" option (pump at every report, else at every
    // 11th).
    bool pump_every_report = true;
    // S-Rotor's key as it has turned over the S-Rotor members the job has read, passed or written so
    // far, starting from the password: the members one job writes form a chain and decrypt only along
    // it. It is the job's own, so that DES I (whose buffer S-Rotor shares) keeps the password itself,
    // and the next job starts from the password again.
    char srotor_key[9] = {};
    // Merge: the plain lengths of the S-Rotor members in front of the member at hand, in the old
    // archive and in the new one. Where they differ, that member's chain is broken by the merge.
    std::vector<DWORD> old_chain, new_chain;
    bool chain_break_accepted = false;
};
extern JobState g_state;

// DES member data between the reads of one transform: the last block, held back until the next
// block or the end shows whether the count byte follows it, and the number of blocks seen.
struct DesState {
    BYTE held[8];
    long held_blocks;
};
extern DesState g_des;

// The S-Rotor filler generator of a member's last block (seeded for every member).
extern DWORD g_srotor_filler;

// The member the writer is saving: the bytes saved so far and the first of them (an S-Rotor
// member's plain length).
struct SavedMember {
    DWORD bytes;
    BYTE head[4];
};
extern SavedMember g_saved;

// Switches of the engine that tests and benchmarks turn (each through its own call): which CRC-16
// routine runs, from which member size S-Rotor turns its rotor on a worker thread, and which keystream
// routine S-Rotor takes, and from which member size and on how many worker threads DES enciphers; 0 is
// "by the machine" for the variants and the threads. The bytes a job writes are the same
// whatever they say. reset_engine_state leaves them: a benchmark chooses them once for all its jobs.
struct EngineSwitches {
    int crc_variant = 0;
    long srotor_ahead_from_blocks = 2048; // members of fewer blocks go on the job thread (a thread costs more)
    int srotor_wide_variant = 0;
    long des_workers_from_bytes = 1l << 20; // DES members of fewer bytes are enciphered on the job thread
    int des_worker_threads = 0;            // at most this many workers; 0: by the machine
};
extern EngineSwitches g_switches;

extern HeaderRecord g_header;

// The new archive of a running encrypt job: named only once it is finished and in place.
struct NewArchive {
    KvPending pending;
    std::vector<unsigned char> written; // by request entry: a new member of that name was written
    std::vector<DWORD> srotor_lengths;  // the plain lengths of the new S-Rotor members, in archive order
    KvDir start;                        // the starting directory, held open: names below it are reached from here
    KvDir entry_dir;                    // the directory of the last entry reached, for the next in it
    std::string entry_rel;              // its path below the starting directory
};
extern NewArchive g_new_archive;

// The running wipe job: "&All" answered to the write-protection question, and the directories from
// which the job removed files.
struct WipeState {
    bool ask_again = false;
    std::vector<std::string> emptied_dirs;
    std::vector<std::string> trees;    // the request's wiped trees (full DOS paths); empty: none named
    // Where entries are reached from, held open while the job runs: the trees and the request's
    // entry root (full DOS paths, by index).
    std::vector<std::string> roots;
    std::vector<KvDir> root_dirs;
    std::vector<std::string> noted_fs; // file systems this job has said do not overwrite in place
};
extern WipeState g_wipe;

// Progress pacing: reports since the last pump (lives as long as the program), and pumps so far.
extern int g_report_count;
extern long g_yield_count;

// The millisecond clock the DES filler bytes come from: the window system's tick count. A program whose
// windows never show (its tick count then is a virtual one that stands still) puts the real clock here.
extern DWORD (*g_filler_clock)();

// Back to the engine of a freshly started program (the presenter hooks included; the program's
// records have reset_program_records).
void reset_engine_state();
