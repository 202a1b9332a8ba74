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
// The form in which the DOS layer tells two stored names apart: separators alike, each part in DOS
// upper case without its trailing dots and blanks (README. and readme name one file). A merge replaces
// the old member whose name has the same form as a new one, so no stale twin survives beside it.
std::string dos_name_key(const char* name);

class DosNameSet {
public:
    DosNameSet() = default;
    // The names i with (*use)[i] nonzero (all of them without use).
    DosNameSet(const char* const* names, WORD count, const std::vector<unsigned char>* use = nullptr);
    bool contains(const char* name) const { return keys_.count(dos_name_key(name)) != 0; }

private:
    std::unordered_set<std::string> keys_;
};

class StoredNamePatterns {
public:
    StoredNamePatterns() = default;
    // Every pattern i with (*use)[i] nonzero takes part (all of them without use). Without wildcards
    // every pattern is a name to be met exactly: a stored name may hold '*' or '?' in a hostile archive,
    // and the member chosen by such a name must not bring others along.
    StoredNamePatterns(const char* const* patterns, WORD count, const std::vector<unsigned char>* use = nullptr,
                       bool wildcards = true);
    // 1 when one of the patterns matches name, as member_selected.
    int selected(const char* name) const;
    // Extraction picks a member by its stored name or by the name its listing line shows.
    int selected_as_listed(const char* name) const;

private:
    std::unordered_set<std::string> exact_;
    std::vector<const char*> wildcards_;
};
