// Modes 'L', 'X' and 'T': listing members, extracting them, and testing their CRC.
#pragma once
#include "engine/job_request.h"
#include "engine/progress.h"
#include "win/host_files.h"
#include "win/types.h"

void list_member(const JobRequest& job, HFILE archive);
// Extracts the member whose header was just read; size is its share of the job's progress.
void decrypt_member(const JobRequest& job, HFILE archive, LONG size);
// Checks the CRC of the member just read without writing anything: a mismatch is reported with the
// stored name and counted as an error, the job goes on; a short read stops the job.
void test_member(const JobRequest& job, HFILE archive);
// Passes over the data of the member just read without decrypting it; an S-Rotor member still turns
// the job's S-Rotor key as its decryption would (with turn), so that the members behind it decrypt
// right. Returns its plain length n for an S-Rotor member (-1 for other members or when it cannot be
// read). 0, or -1 when the move failed, in *failed.
long long pass_over_member(HFILE archive, bool turn = true, int* failed = nullptr);
// The plain length an S-Rotor member's data announces, read without moving on; -1 for other members.
long long srotor_length(HFILE archive);
// OUTPUT_OPEN with *out the file that becomes output_name below output_dir once it is finished, or
// OUTPUT_SKIP / OUTPUT_FAILED. The running program and the job's archive are never written over, and
// nothing is written through a link.
#define OUTPUT_OPEN 0
#define OUTPUT_SKIP (-2)
#define OUTPUT_FAILED (-1)
int create_output_file(const char* output_dir, const char* output_name, const char* archive_path, KvPending* out);
// Reads the rest of the current member's data (after its extended headers) under its CRC, writing
// nothing: MEMBER_GOOD when the CRC is right and the data has the layout its algorithm writes,
// MEMBER_CRC_WRONG, MEMBER_DAMAGED_DATA (CRC right, layout not decryptable), 1 when a progress report
// stopped the job, else the message number of a failed read (not shown). progress may be null.
enum { MEMBER_GOOD = 0, MEMBER_CRC_WRONG = -1, MEMBER_DAMAGED_DATA = -2 };
int check_member_data(HFILE archive, const Progress* progress, LONG size, LONG* file_done);
// Passes over the extended headers that follow the header just read, taking them off its data length.
// 0, or -1 when a move or read failed or a size does not fit the member.
int skip_extended_headers(HFILE archive);
// 1 when a stored name may be written below the output directory.
int safe_stored_name(const char* name);
