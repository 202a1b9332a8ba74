// The four list operations through which the selection logic reaches a list control. The program's
// list boxes provide them (listbox_adapter.h); tests use a plain sorted list.
#pragma once
#include "win/types.h"

struct ListAccess {
    void* control;
    // Adds a line; returns its index, or a negative number when the control refuses it.
    int (*add_line)(void* control, LPCSTR text);
    // Number of lines.
    int (*count_lines)(void* control);
    // Copies line `index` into buffer (at most size - 1 characters and a terminator); returns its
    // length, or a negative number when there is no such line.
    int (*get_line)(void* control, int index, LPSTR buffer, int size);
    // Index of the line equal to text without regard to case, or a negative number.
    int (*find_line)(void* control, LPCSTR text);
};

// Longest selection line: display name (at most 46), blank, size, four blanks, tab, path (255).
#define SELECTION_LINE_MAX 320
