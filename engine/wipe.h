// The wipe job: overwrite, undate, rename and delete files; optionally remove emptied directories.
#pragma once
#include "win/types.h"

int run_wipe_job(const char* const* names, const LONG* sizes, WORD count);
int wipe_file(const char* path, LONG size);
void remove_empty_dirs();
#define WIPE_BUFFER_SIZE 16384
