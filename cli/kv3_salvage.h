// kv3 salvage DAMAGED NEW: the members of a damaged archive that still read and check, into a new one.
#pragma once
#include "cli/kv3_args.h"

// An exit status of kv3: 0 nothing lost, 1 something lost (or nothing could be done), 2 stopped.
int command_salvage(const Kv3Args& args);
