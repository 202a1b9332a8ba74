// Which stored member names a job's patterns pick.
#pragma once
#include "win/types.h"

// Wildcards over a whole stored name as the archive keeps it: '*' runs to the first following
// character that equals the pattern's next one (no backtracking), '?' takes any one character,
// everything else is compared exactly (case and path separators included). Unlike the selection's
// match_mask (masks with [classes], ranges, escapes and negation over the names the Select Files dialog
// finds on disk), this is the plain matcher that stored names have always been picked with. 1 match,
// 0 not.
int match_stored_name(const char* name, const char* pattern);
// 1 when one of the count patterns matches name.
int member_selected(const char* name, const char* const* patterns, WORD count);
