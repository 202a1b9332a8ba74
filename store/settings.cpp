// The settings store over the profile services.
#include "store/settings.h"
#include "win/kernel.h"
#include "engine/program_records.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The flag fields in the order load_settings reads them.
struct FlagKey {
    const char* key;
    std::int16_t SettingsRecord::*field;
};
const FlagKey LOAD_ORDER[] = {
    {"PBW", &SettingsRecord::PBW}, {"PBO", &SettingsRecord::PBO}, {"FWE", &SettingsRecord::FWE},
    {"RED", &SettingsRecord::RED}, {"CDR", &SettingsRecord::CDR}, {"DNW", &SettingsRecord::DNW},
    {"UND", &SettingsRecord::UND}, {"NDW", &SettingsRecord::NDW}, {"NDC", &SettingsRecord::NDC},
    {"HVE", &SettingsRecord::HVE}, {"IMR", &SettingsRecord::IMR},
};
// ... and the order save_settings writes them (after DEA).
const FlagKey SAVE_ORDER[] = {
    {"PBW", &SettingsRecord::PBW}, {"PBO", &SettingsRecord::PBO}, {"FWE", &SettingsRecord::FWE},
    {"RED", &SettingsRecord::RED}, {"CDR", &SettingsRecord::CDR}, {"DNW", &SettingsRecord::DNW},
    {"UND", &SettingsRecord::UND}, {"HVE", &SettingsRecord::HVE}, {"NDW", &SettingsRecord::NDW},
    {"NDC", &SettingsRecord::NDC}, {"IMR", &SettingsRecord::IMR},
};

const char BUILTIN_EXTENSION[] = "KV3";

void write_key(const char* key, const char* value) {
    WritePrivateProfileString(SETTINGS_SECTION, key, value, SETTINGS_FILE);
}

void write_number(const char* key, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    write_key(key, text);
}

} // namespace

void load_settings(void) {
    // The association always uses the built-in extension; an existing entry is never changed.
    char entry[256];
    if (GetProfileString("EXTENSIONS", BUILTIN_EXTENSION, "", entry, sizeof entry) == 0) {
        // The entry is written once and never corrected, so it must name the whole program file: no
        // entry when its name cannot be had or would not fit into the entry read back above.
        char program[sizeof entry];
        const int longest = (int)sizeof entry - 1 - (int)sizeof " ^." - (int)std::strlen(BUILTIN_EXTENSION);
        int n = GetModuleFileName(nullptr, program, sizeof program);
        if (n > 0 && n <= longest) {
            char value[sizeof entry];
            std::snprintf(value, sizeof value, "%.*s ^.%s", n, program, BUILTIN_EXTENSION);
            WriteProfileString("EXTENSIONS", BUILTIN_EXTENSION, value);
        }
    }
    load_settings_record();
}

void load_settings_record(void) {
    for (const FlagKey& f : LOAD_ORDER) {
        g_settings.*f.field =
            (std::int16_t)GetPrivateProfileInt(SETTINGS_SECTION, f.key, g_settings.*f.field, SETTINGS_FILE);
    }
    g_settings.DEA = (std::int16_t)GetPrivateProfileInt(SETTINGS_SECTION, "DEA", 3, SETTINGS_FILE);
    reload_extension();
}

void reload_extension(void) {
    // Three characters at most; what the file holds is used unchecked.
    GetPrivateProfileString(SETTINGS_SECTION, "EXT", BUILTIN_EXTENSION, g_settings.EXT, sizeof g_settings.EXT,
                            SETTINGS_FILE);
}

Algorithm default_algorithm(void) {
    switch (g_settings.DEA) {
    case 0: return ALG_SROTOR;
    case 1: return ALG_DES1;
    case 2: return ALG_DES2;
    }
    return ALG_DES3;
}

int read_window_position(LPCSTR key, int def) {
    char text[16];
    if (GetPrivateProfileString(SETTINGS_SECTION, key, "", text, sizeof text, SETTINGS_FILE) <= 0) return def;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text) return def;
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    return (int)v;
}

BOOL save_settings(LPCSTR extension) {
    write_number("DEA", g_settings.DEA);
    for (const FlagKey& f : SAVE_ORDER)
        write_key(f.key, g_settings.*f.field ? "1" : "0");
    if (extension && extension != g_settings.EXT) lstrcpyn(g_settings.EXT, extension, sizeof g_settings.EXT);
    if (!is_valid_extension(g_settings.EXT)) return FALSE;
    write_key("EXT", g_settings.EXT);
    return TRUE;
}

void save_window_position(int left, int top) {
    write_number("L", left);
    write_number("T", top);
}

BOOL is_valid_extension(LPCSTR text) {
    int n = 0;
    for (; text[n]; n++) {
        char c = text[n];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok || n >= 3) return FALSE;
    }
    return TRUE;
}
