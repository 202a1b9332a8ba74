// The message catalogue and show_error; the box hooks through which messages reach the user.
#include "engine/messages.h"
#include "engine/presenter.h"
#include "win/kernel.h"
#include "win/resources.h"
#include <cstring>

// Finds the text of a message number, puts it with its suffix into g_message, and calls the
// installed box hook, which takes its text from there. Numbers come from two places: the string
// table, read through g_string_loader, and the fixed texts of built_in. Because all messages share
// the one buffer, the text has to be complete before a box is shown.
void show_information_box() {
    if (g_presenter.information) g_presenter.information();
}
void show_notice_box() {
    if (g_presenter.notice)
        g_presenter.notice();
    else
        show_information_box();
}
// The two answers are numbered in opposite ways: 0 here and 1 from show_question_box both mean
// "&No", so without a hook nothing gets approved.
int show_warning_box() {
    return g_presenter.warning ? g_presenter.warning() : 0;
}
int show_question_box() {
    return g_presenter.question ? g_presenter.question() : 1;
}

static int resource_loader(UINT id, char* buffer, int size) {
    return LoadString(nullptr, id, buffer, size);
}
int (*g_string_loader)(UINT, char*, int) = resource_loader;

int load_string(UINT id, char* buffer, int size) {
    // Ended before the load and again after a failed one, so the caller finds an empty string and
    // not leftovers.
    if (size > 0) buffer[0] = 0;
    int n = g_string_loader ? g_string_loader(id, buffer, size) : 0;
    if (n <= 0 && size > 0) buffer[0] = 0;
    return n;
}

static bool in_string_table(WORD n) {
    // The gaps (20, 21, 27, 34) belong to no message; show_error returns 0 for them.
    return (n >= 1 && n <= 19) || (n >= 22 && n <= 26) || (n >= 28 && n <= 33) || n == 35;
}

static const char* built_in(WORD n) {
    switch (n) {
    case MSG_NO_MEMORY: return "Error: Cannot allocate enough memory";
    case MSG_NO_LOCK: return "Error: Cannot lock memory segment";
    case MSG_NO_STRING: return "Error loading string ressource";
    case MSG_TOO_LARGE: return "File too large for the archive format: ";
    case MSG_PATH_TOO_LONG: return "The path is too long for an output file ";
    case MSG_ARCHIVE_IN_USE: return "The archive is being updated by another run: ";
    case MSG_ARCHIVE_APPEARED: return "Another run created the archive meanwhile; it was left as it is: ";
    case MSG_DAMAGED_DATA: return "Damaged data in archiv file ";
    case MSG_SROTOR_CHAIN:
        return ": S-Rotor members decrypt only behind the members they were encrypted after. Behind the new "
               "members this one can no longer be decrypted. Merge even so ?";
    case MSG_ARCHIVE_IS_LINK: return "The archive is a symbolic link; name the file it leads to: ";
    case MSG_OTHER_NAMES: return " has other names (hard links); wiping it zeroes all of them. Wipe even so ?";
    case MSG_NOT_IN_PLACE: return "The old data may survive: no overwriting in place on ";
    default: return nullptr;
    }
}

// Longer text is cut to 255 characters and the ending zero. It must not point into g_message, as
// memcpy needs separate areas.
void set_message(const char* text) {
    std::size_t n = std::strlen(text);
    if (n > MESSAGE_BUFFER_SIZE - 1) n = MESSAGE_BUFFER_SIZE - 1;
    std::memcpy(g_message, text, n);
    g_message[n] = 0;
}

void append_message(const char* text) {
    std::size_t have = std::strlen(g_message);
    std::size_t n = std::strlen(text);
    // When the buffer is already full this leaves n at 0, and only the ending zero is written
    // again.
    if (n > MESSAGE_BUFFER_SIZE - 1 - have) n = MESSAGE_BUFFER_SIZE - 1 - have;
    std::memcpy(g_message + have, text, n);
    g_message[have + n] = 0;
}

// A string-table text stays valid only until the next call that loads one; built-in texts are
// constants and remain.
const char* message_text(WORD number) {
    static char text[MESSAGE_BUFFER_SIZE];
    if (in_string_table(number)) return load_string(number, text, sizeof text) > 0 ? text : nullptr;
    return built_in(number);
}

int show_error(WORD number, const char* suffix) {
    if (in_string_table(number)) {
        // MSG_NO_STRING is a built-in text, so this call cannot come back here and the recursion
        // ends after one step. The caller's suffix is dropped.
        if (load_string(number, g_message, sizeof g_message) <= 0) return show_error(MSG_NO_STRING, " !");
    } else if (const char* fixed = built_in(number)) {
        set_message(fixed);
    } else {
        return 0;
    }
    append_message(suffix ? suffix : "");
    show_information_box();
    return 1;
}

int show_error_name(WORD number, const char* oem_suffix) {
    char ansi[MESSAGE_BUFFER_SIZE];
    // The conversion works in place, so it gets a copy, cut to fit, and the caller's name stays in
    // OEM.
    lstrcpyn(ansi, oem_suffix ? oem_suffix : "", sizeof ansi);
    OemToAnsi(ansi, ansi);
    return show_error(number, ansi);
}
