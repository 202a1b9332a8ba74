// Member-name patterns of extract and merge jobs.
#include "engine/member_names.h"
#include "engine/progress.h"
#include "win/kernel.h"
#include <cstring>

// Decides whether a stored name is picked, either by walking a pattern along it or by looking it
// up in a set. StoredNamePatterns sorts a job's patterns into exact names and wildcards once, then
// asks the set first and the matcher after it. DosNameSet compares by dos_name_key instead, so
// names that differ only in case, separators or trailing dots meet in one key.
int match_stored_name(const char* name, const char* pattern) {
    for (;;) {
        while (*pattern == '*' || *pattern == '?') {
            if (*pattern == '*') {
                pattern++;
                // The first hit is final: "*.c" on "a.b.c" stops at the first dot, then compares
                // 'c' with 'b' and fails. A '*' at the end of the pattern runs to the end of the
                // name.
                while (*name && *name != *pattern)
                    name++;
            } else {
                if (!*name) return 0;
                name++;
                pattern++;
            }
        }
        if (*name != *pattern) return 0;
        if (!*name) return 1;
        name++;
        pattern++;
    }
}

int member_selected(const char* name, const char* const* patterns, WORD count) {
    for (WORD i = 0; i < count; i++)
        if (match_stored_name(name, patterns[i])) return 1;
    return 0;
}

StoredNamePatterns::StoredNamePatterns(const char* const* patterns, WORD count, const std::vector<unsigned char>* use,
                                       bool wildcards) {
    exact_.reserve(count);
    for (WORD i = 0; i < count; i++) {
        // An entry beyond the end of use counts as not chosen.
        if (use && (i >= use->size() || !(*use)[i])) continue;
        const char* p = patterns[i];
        bool wild = false;
        for (const char* c = p; wildcards && *c; c++)
            if (*c == '*' || *c == '?') {
                wild = true;
                break;
            }
        if (wild)
            wildcards_.push_back(p);
        else
            exact_.emplace(p);
    }
}

int StoredNamePatterns::selected(const char* name) const {
    // The lookup builds a string from name, which the empty test saves.
    if (!exact_.empty() && exact_.count(name)) return 1;
    for (const char* p : wildcards_)
        if (match_stored_name(name, p)) return 1;
    return 0;
}

int StoredNamePatterns::selected_as_listed(const char* name) const {
    if (selected(name)) return 1;
    std::string shown = shown_stored_name(name);
    return shown != name && selected(shown.c_str());
}

// Works part by part: "Docs/readme. " becomes "DOCS\README", as the blank and then the dot are
// dropped from the end.
std::string dos_name_key(const char* name) {
    std::string key;
    const char* part = name;
    for (;;) {
        std::size_t n = std::strcspn(part, "\\/");
        std::size_t keep = n;
        bool dots_only = n > 0 && std::strspn(part, ".") == n; // "." and ".." stay as they are
        while (!dots_only && keep > 0 && (part[keep - 1] == '.' || part[keep - 1] == ' '))
            keep--;
        for (std::size_t i = 0; i < keep; i++)
            key += (char)kv::oem_upper((unsigned char)part[i]);
        if (!part[n]) return key;
        key += '\\';
        part += n + 1;
    }
}

DosNameSet::DosNameSet(const char* const* names, WORD count, const std::vector<unsigned char>* use) {
    keys_.reserve(count);
    for (WORD i = 0; i < count; i++)
        if (!use || (i < use->size() && (*use)[i])) keys_.insert(dos_name_key(names[i]));
}
