// Which stored member names a job's patterns pick.
#pragma once
#include "win/types.h"
#include <string>
#include <unordered_set>
#include <vector>

// Wildcards over a whole stored name as the archive keeps it: '*' runs to the first following
// character that equals the pattern's next one (no backtracking), '?' takes any one character,
// everything else is compared exactly (case and path separators included). Unlike the selection's
// match_mask (masks with [classes], ranges, escapes and negation over the names the Select Files dialog
// finds on disk), this is the plain matcher that stored names have always been picked with. 1 match,
// 0 not.
int match_stored_name(const char* name, const char* pattern);
// 1 when one of the count patterns matches name.
int member_selected(const char* name, const char* const* patterns, WORD count);

// The same choice as member_selected, made once per job: a pattern without '*' or '?' matches only the
// name equal to it, so those are looked up in a set and only the wildcard patterns are tried one by one
// (in their order). Extracting an archive whose every member was named costs one look-up per member
// instead of one comparison per member and name. The patterns must outlive the set.
class StoredNamePatterns {
public:
    StoredNamePatterns() = default;
    // Every pattern i with (*use)[i] nonzero takes part (all of them without use).
    StoredNamePatterns(const char* const* patterns, WORD count, const std::vector<unsigned char>* use = nullptr);
    // 1 when one of the patterns matches name, as member_selected.
    int selected(const char* name) const;
    // Extraction picks a member by its stored name or by the name its listing line shows.
    int selected_as_listed(const char* name) const;

private:
    std::unordered_set<std::string> exact_;
    std::vector<const char*> wildcards_;
};
