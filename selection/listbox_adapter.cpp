// The four list operations over a platform list box (LB_ messages).
#include "selection/listbox_adapter.h"
#include "win/user.h"
#include <cstring>
#include <string>

namespace {

HWND hwnd_of(void* control) {
    return static_cast<HWND>(control);
}

int lb_add(void* control, LPCSTR text) {
    return (int)SendMessage(hwnd_of(control), LB_ADDSTRING, 0, (LPARAM)text);
}

int lb_count(void* control) {
    return (int)SendMessage(hwnd_of(control), LB_GETCOUNT, 0, 0);
}

int lb_get(void* control, int index, LPSTR buffer, int size) {
    if (size <= 0) return -1;
    int len = (int)SendMessage(hwnd_of(control), LB_GETTEXTLEN, (WPARAM)index, 0);
    if (len < 0) return -1;
    // LB_GETTEXT writes the whole line: take it into a buffer of its own size, then cut.
    std::string text((size_t)len + 1, '\0');
    len = (int)SendMessage(hwnd_of(control), LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
    if (len < 0) return -1;
    if (len > size - 1) len = size - 1;
    std::memcpy(buffer, text.data(), (size_t)len);
    buffer[len] = 0;
    return len;
}

int lb_find(void* control, LPCSTR text) {
    return (int)SendMessage(hwnd_of(control), LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
}

} // namespace

ListAccess listbox_access(HWND list) {
    return ListAccess{list, lb_add, lb_count, lb_get, lb_find};
}

ListAccess dialog_list_access(HWND dialog, int id) {
    return listbox_access(GetDlgItem(dialog, id));
}
