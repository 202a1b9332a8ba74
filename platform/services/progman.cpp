// The Program Manager stand-in: a DDE server on "PROGMAN"/"PROGMAN" whose groups become submenus of
// the desktop's application menu and whose items become desktop entries.
#include "win/dde.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
#include "dos/paths.h"
#include "services/exe_icon.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv::progman {

namespace {

// Serves DDE commands that build program groups, and mirrors the groups into the user's desktop
// menu files. start loads the groups from the profile file and creates the window; the window
// procedure then answers conversations, has each execute string parsed and passes its commands to
// run one by one. run changes the shared State, writes or removes the entry, directory and menu
// files, and saves the groups to the profile. ADDITEM works on the current group, so after a start
// a CREATEGROUP must come before it.
constexpr const char* CLASS_NAME = "Progman";
constexpr const char* INI = "progman.ini";

// The title, compared without regard to case, identifies an item within its group. index is kept
// in the profile but plays no part in the desktop entry.
struct Item {
    std::string title, command, icon, directory;
    int index = 0;
};
struct Group {
    std::string name;
    std::vector<Item> items;
};

struct State {
    HWND window = nullptr;
    // Set by EXITPROGMAN; from then on new conversations and execute strings are refused until
    // WM_DESTROY clears it.
    bool ending = false;
    std::vector<Group> groups;
    // Position in groups of the group that ADDITEM fills, or -1 for none. It has to be adjusted
    // whenever a group is erased.
    int current = -1;
};
State& state() {
    static State s;
    return s;
}

// ---- Where the desktop looks --------------------------------------------------------------------------
std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "/";
}
std::string xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    if (v && *v == '/') return v;
    return home() + "/" + fallback;
}
std::string menus_dir() {
    return xdg("XDG_CONFIG_HOME", ".config") + "/menus/applications-merged";
}
std::string applications_dir() {
    return xdg("XDG_DATA_HOME", ".local/share") + "/applications";
}
std::string directories_dir() {
    return xdg("XDG_DATA_HOME", ".local/share") + "/desktop-directories";
}
// Icons taken from the items' programs, one PNG per item.
std::string icons_dir() {
    return xdg("XDG_DATA_HOME", ".local/share") + "/icons/korvan";
}

void make_dirs(const std::string& path) {
    // Makes each parent in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1
    // skips the empty name before the first slash. Results are ignored because existing
    // directories fail too; a real failure shows when the file is opened.
    for (std::size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
    }
}

// Writes a file by replacing it in one step.
bool write_file(const std::string& path, const std::string& text) {
    std::size_t cut = path.find_last_of('/');
    make_dirs(path.substr(0, cut));
    // The new text is written beside the target, since rename works within one file system. The
    // inner block closes the stream before the rename, so a reader finds either the old file or
    // the complete new one.
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) return false;
    }
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

// File names: a readable part of [a-z0-9-] and a hash of the exact text, so that different names never
// share a file and no name can reach another directory.
std::string slug(const std::string& text) {
    // Runs of other characters become one dash, and dashes at either end are dropped: "My App!"
    // gives "my-app". The readable part stops at 32 characters, while the hash covers the full
    // text.
    std::string s;
    for (unsigned char c : text) {
        char l = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
        bool ok = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9');
        if (ok)
            s += l;
        else if (!s.empty() && s.back() != '-')
            s += '-';
        if (s.size() >= 32) break;
    }
    while (!s.empty() && s.back() == '-')
        s.pop_back();
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    // Eight hex digits and the terminating zero need nine bytes.
    char hex[10];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return (s.empty() ? std::string("x") : s) + "-" + hex;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string group_file(const Group& g) {
    return "korvan-" + slug(upper(g.name));
}
std::string item_base(const Group& g, const Item& it) {
    return group_file(g) + "-" + slug(upper(it.title));
}
std::string item_file(const Group& g, const Item& it) {
    return item_base(g, it) + ".desktop";
}
std::string item_icon(const Group& g, const Item& it) {
    return icons_dir() + "/" + item_base(g, it) + ".png";
}
// An item's files on the desktop: its entry and the icon taken from its program.
void remove_item_files(const Group& g, const Item& it) {
    ::unlink((applications_dir() + "/" + item_file(g, it)).c_str());
    ::unlink(item_icon(g, it).c_str());
}

bool ends_with(const std::string& s, const char* tail) {
    std::size_t n = std::strlen(tail);
    // Only s is folded, so tail must be passed in capitals.
    return s.size() >= n && upper(s.substr(s.size() - n)) == tail;
}

// A program that does not link the window system is a console program: it runs in a terminal.
bool is_console_program(const std::string& host) {
    std::ifstream f(host, std::ios::binary);
    std::string head(65536, '\0');
    f.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was really read. An unreadable file leaves head empty, the search below finds
    // nothing and the program counts as a console one.
    head.resize(static_cast<std::size_t>(f.gcount()));
    if (head.size() >= 2 && head[0] == '#' && head[1] == '!') return true;
    return head.find("libSDL2") == std::string::npos;
}

// The desktop entry of one item, or "" when its program cannot be found on a drive. An icon that is a
// program's icon resource (its file and number) is written as a PNG to icon_png.
std::string desktop_entry(const Item& it, const std::string& icon_png) {
    std::string host_program;
    kv::dos::Resolved r;
    if (kv::dos::resolve(it.command.c_str(), r) != 0 || !r.exists || r.is_dir) return "";
    host_program = r.host;
    std::string exec, dir = host_program.substr(0, host_program.find_last_of('/'));
    bool terminal = false;
    if (ends_with(it.command, ".HLP")) {
        // Help files open in the help viewer installed beside them.
        std::string viewer = dir + "/WINHELP.EXE";
        kv::dos::Resolved v;
        std::string dos_dir = it.command.substr(0, it.command.find_last_of("\\:") + 1);
        if (kv::dos::resolve((dos_dir + "WINHELP.EXE").c_str(), v) != 0 || !v.exists) return "";
        exec = quote_exec_arg(v.host) + " " + quote_exec_arg(host_program);
    } else {
        if (::access(host_program.c_str(), X_OK) != 0) return "";
        exec = quote_exec_arg(host_program);
        terminal = is_console_program(host_program);
    }
    if (!it.directory.empty()) {
        kv::dos::Resolved d;
        if (kv::dos::resolve(it.directory.c_str(), d) == 0 && d.exists && d.is_dir) dir = d.host;
    }
    std::string title = kv::ansi_to_utf8(it.title);
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=" + escape_value(title) + "\n"
                       "Exec=" + escape_value(exec) + "\n"
                       "Path=" + escape_value(dir) + "\n"
                       "Terminal=" + (terminal ? "true" : "false") + "\n"
                       "Categories=Utility;\n";
    kv::dos::Resolved icon;
    if (!it.icon.empty() && kv::dos::resolve(it.icon.c_str(), icon) == 0 && icon.exists && !icon.is_dir &&
        (ends_with(it.icon, ".PNG") || ends_with(it.icon, ".SVG") || ends_with(it.icon, ".XPM"))) {
        text += "Icon=" + escape_value(icon.host) + "\n";
    } else if (!it.icon.empty() && kv::dos::resolve(it.icon.c_str(), icon) == 0 && icon.exists && !icon.is_dir) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        make_dirs(icons_dir());
        if (kv::services::read_exe_icon(icon.host, it.index, w, h, rgba) &&
            kv::services::write_rgba_png(icon_png, w, h, rgba))
            text += "Icon=" + escape_value(icon_png) + "\n";
    }
    return text;
}

// ---- Groups in progman.ini ----------------------------------------------------------------------------
std::string section_of(const Group& g) {
    return "Group " + g.name;
}

void save_groups() {
    State& s = state();
    // A null key removes the whole section. Without this, saving two groups after three would
    // leave the old Group3 key behind, and load_groups would bring that group back.
    WritePrivateProfileString("Groups", nullptr, nullptr, INI);
    for (std::size_t i = 0; i < s.groups.size(); i++) {
        const Group& g = s.groups[i];
        WritePrivateProfileString("Groups", ("Group" + std::to_string(i + 1)).c_str(), g.name.c_str(), INI);
        std::string sec = section_of(g);
        WritePrivateProfileString(sec.c_str(), nullptr, nullptr, INI);
        // load_groups reads this count to know how many numbered keys to ask for.
        WritePrivateProfileString(sec.c_str(), "Items", std::to_string(g.items.size()).c_str(), INI);
        for (std::size_t k = 0; k < g.items.size(); k++) {
            const Item& it = g.items[k];
            std::string n = std::to_string(k + 1);
            WritePrivateProfileString(sec.c_str(), ("Title" + n).c_str(), it.title.c_str(), INI);
            WritePrivateProfileString(sec.c_str(), ("Command" + n).c_str(), it.command.c_str(), INI);
            WritePrivateProfileString(sec.c_str(), ("Icon" + n).c_str(), it.icon.c_str(), INI);
            WritePrivateProfileString(sec.c_str(), ("IconIndex" + n).c_str(), std::to_string(it.index).c_str(), INI);
            if (!it.directory.empty())
                WritePrivateProfileString(sec.c_str(), ("Directory" + n).c_str(), it.directory.c_str(), INI);
        }
    }
}

std::string profile(const std::string& sec, const std::string& key) {
    char buf[512];
    // Room for 511 characters; run holds group names, titles and commands to 255, so these come
    // back whole.
    GetPrivateProfileString(sec.c_str(), key.c_str(), "", buf, sizeof buf, INI);
    return buf;
}

void load_groups() {
    State& s = state();
    s.groups.clear();
    for (int i = 1; i < 1000; i++) {
        std::string name = profile("Groups", "Group" + std::to_string(i));
        // save_groups numbers from 1 without gaps, so the first missing name ends the list.
        if (name.empty()) break;
        Group g{name, {}};
        std::string sec = section_of(g);
        int items = static_cast<int>(GetPrivateProfileInt(sec.c_str(), "Items", 0, INI));
        for (int k = 1; k <= items && k < 1000; k++) {
            std::string n = std::to_string(k);
            // The values must stand in the order of Item's fields: title, command, icon,
            // directory, index.
            Item it{profile(sec, "Title" + n), profile(sec, "Command" + n), profile(sec, "Icon" + n),
                    profile(sec, "Directory" + n),
                    static_cast<int>(GetPrivateProfileInt(sec.c_str(), ("IconIndex" + n).c_str(), 0, INI))};
            if (!it.title.empty()) g.items.push_back(it);
        }
        s.groups.push_back(std::move(g));
    }
}

// The submenu of a group and its items' entries, written afresh; files of items it no longer has
// are removed by the caller.
bool write_menu(const Group& g) {
    // base consists of a-z, 0-9 and dashes, so it can go into the XML unescaped. The items'
    // entries are named here but not written: ADDITEM writes an item's entry before it calls this.
    std::string base = group_file(g);
    std::string directory = "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" +
                            escape_value(kv::ansi_to_utf8(g.name)) + "\n";
    // Written before the menu, so that the menu never names a directory file that could not be
    // made.
    if (!write_file(directories_dir() + "/" + base + ".directory", directory)) return false;
    // Menu readers parse merged menus without a document type; none is written.
    std::string menu = "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + base + "</Name>\n"
                       "    <Directory>" + base + ".directory</Directory>\n    <Include>\n";
    for (const Item& it : g.items)
        menu += "      <Filename>" + item_file(g, it) + "</Filename>\n";
    menu += "    </Include>\n  </Menu>\n</Menu>\n";
    return write_file(menus_dir() + "/" + base + ".menu", menu);
}

void remove_menu(const Group& g) {
    std::string base = group_file(g);
    for (const Item& it : g.items)
        remove_item_files(g, it);
    ::unlink((menus_dir() + "/" + base + ".menu").c_str());
    ::unlink((directories_dir() + "/" + base + ".directory").c_str());
}

int find_group(const std::string& name) {
    State& s = state();
    for (std::size_t i = 0; i < s.groups.size(); i++)
        if (lstrcmpi(s.groups[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

bool valid_name(const std::string& name) {
    // Group names head a section of progman.ini.
    return !name.empty() && name.size() <= 255 && name.find_first_of("[]") == std::string::npos;
}

// Item titles are values of progman.ini: any text of one line.
bool valid_title(const std::string& title) {
    return !title.empty() && title.size() <= 255;
}

bool run(const Command& c) {
    State& s = state();
    std::string name = upper(c.name);
    if (name == "CREATEGROUP") {
        if (c.args.empty() || c.args.size() > 2 || !valid_name(c.args[0])) return false;
        int g = find_group(c.args[0]);
        if (g < 0) {
            s.groups.push_back(Group{c.args[0], {}});
            g = static_cast<int>(s.groups.size()) - 1;
            if (!write_menu(s.groups[g])) return false;
            save_groups();
        }
        s.current = g;
        return true;
    }
    if (name == "DELETEGROUP") {
        if (c.args.empty() || c.args.size() > 2) return false;
        int g = find_group(c.args[0]);
        if (g < 0) return false;
        remove_menu(s.groups[g]);
        s.groups.erase(s.groups.begin() + g);
        if (s.current == g) s.current = -1;
        else if (s.current > g) s.current--;
        save_groups();
        return true;
    }
    if (name == "ADDITEM") {
        if (s.current < 0 || c.args.empty() || c.args.size() > 7) return false;
        Item it;
        it.command = c.args[0];
        it.title = c.args.size() > 1 && !c.args[1].empty() ? c.args[1] : c.args[0];
        if (c.args.size() > 2) it.icon = c.args[2];
        if (c.args.size() > 3) {
            char* end = nullptr;
            long v = std::strtol(c.args[3].c_str(), &end, 10);
            if (c.args[3].empty() || *end || v < 0 || v > 9999) return false;
            it.index = static_cast<int>(v);
        }
        if (c.args.size() > 6) it.directory = c.args[6];
        if (!valid_title(it.title) || it.command.empty() || it.command.size() > 255) return false;
        Group& g = s.groups[s.current];
        std::string entry = desktop_entry(it, item_icon(g, it));
        if (entry.empty()) return false;
        bool replaced = false;
        for (Item& old : g.items)
            if (lstrcmpi(old.title.c_str(), it.title.c_str()) == 0) {
                if (item_base(g, old) != item_base(g, it)) remove_item_files(g, old);
                old = it;
                replaced = true;
            }
        if (!replaced) g.items.push_back(it);
        if (!write_file(applications_dir() + "/" + item_file(g, it), entry)) return false;
        if (!write_menu(g)) return false;
        save_groups();
        return true;
    }
    if (name == "DELETEITEM") {
        // An item of the current group, by its title.
        if (s.current < 0 || c.args.size() != 1) return false;
        Group& g = s.groups[s.current];
        for (std::size_t k = 0; k < g.items.size(); k++)
            if (lstrcmpi(g.items[k].title.c_str(), c.args[0].c_str()) == 0) {
                remove_item_files(g, g.items[k]);
                g.items.erase(g.items.begin() + static_cast<std::ptrdiff_t>(k));
                if (!write_menu(g)) return false;
                save_groups();
                return true;
            }
        return false;
    }
    if (name == "SHOWGROUP") {
        if (c.args.size() != 2 || find_group(c.args[0]) < 0) return false;
        char* end = nullptr;
        long v = std::strtol(c.args[1].c_str(), &end, 10);
        return !c.args[1].empty() && !*end && v >= 0 && v <= 8;
    }
    if (name == "EXITPROGMAN") {
        if (c.args.size() > 1) return false;
        if (c.args.empty() || c.args[0] != "0") save_groups();
        s.ending = true;
        return true;
    }
    return false;
}


LRESULT PROGMANWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    State& s = state();
    switch (msg) {
    case WM_DDE_INITIATE: {
        if (s.ending) return 0;
        char app[64] = "", topic[64] = "";
        // A zero atom is a wildcard in DDE, so a missing application or topic matches; a given one
        // must name this server.
        ATOM a = LOWORD(lParam), t = HIWORD(lParam);
        if (a) GlobalGetAtomName(a, app, sizeof app);
        if (t) GlobalGetAtomName(t, topic, sizeof topic);
        if ((a && lstrcmpi(app, "PROGMAN") != 0) || (t && lstrcmpi(topic, "PROGMAN") != 0)) return 0;
        HWND client = reinterpret_cast<HWND>(wParam);
        // Answers to an initiate are sent, not posted, because the client collects them while its
        // own SendMessage is still running. The reply carries atoms of its own, which the receiver
        // deletes under the DDE protocol.
        SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
        return 0;
    }
    case WM_DDE_EXECUTE: {
        HWND client = reinterpret_cast<HWND>(wParam);
        HGLOBAL mem = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(HIWORD(lParam)));
        WORD status = 0;
        if (!s.ending) {
            const char* p = static_cast<const char*>(GlobalLock(mem));
            if (p) {
                // The block need not end in a zero byte, so its size bounds the search. The text
                // is copied, which lets the block be unlocked before any command runs.
                std::string text(p, strnlen(p, GlobalSize(mem)));
                GlobalUnlock(mem);
                std::vector<Command> cmds;
                // A syntax error anywhere leaves cmds empty, so nothing runs. A command that fails
                // stops those after it, while the effects of earlier ones remain.
                bool ok = parse_commands(text, cmds);
                for (const Command& c : cmds)
                    if (ok) ok = run(c);
                if (ok) status = DDE_FACK;
            }
        }
        // The memory handle goes back with the status, as the client owns the block and frees it
        // on this message. Posting it before the terminate below lets the client see the result
        // first.
        PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(status, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(mem))));
        if (s.ending) {
            // The conversation ends from this side; the window goes once the queue is free again.
            PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_DDE_TERMINATE:
        // When ending, this side has already posted its own terminate and must not answer with a
        // second one.
        if (!s.ending) PostMessage(reinterpret_cast<HWND>(wParam), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        int y = 4;
        SetBkMode(dc, TRANSPARENT);
        for (const Group& g : s.groups) {
            std::string line = g.name + ":";
            TextOut(dc, 6, y, line.c_str(), static_cast<int>(line.size()));
            y += 16;
            for (const Item& it : g.items) {
                TextOut(dc, 22, y, it.title.c_str(), static_cast<int>(it.title.size()));
                y += 16;
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // Clearing both lets a later start create a fresh window that accepts conversations again.
        s.window = nullptr;
        s.ending = false;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

HWND window() {
    return state().window;
}

HWND start() {
    State& s = state();
    // A second call returns the live window and leaves the loaded groups alone.
    if (s.window && IsWindow(s.window)) return s.window;
    WNDCLASS wc{};
    // The class outlives a destroyed window, so a later start finds it and skips the registration.
    if (!GetClassInfo(nullptr, CLASS_NAME, &wc)) {
        wc.lpfnWndProc = PROGMANWNDPROC;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = CLASS_NAME;
        if (!RegisterClass(&wc)) return nullptr;
    }
    load_groups();
    s.current = -1;
    s.ending = false;
    // Opens where progman.ini says: "left top right bottom show".
    char place[64];
    GetPrivateProfileString("Settings", "Window", "", place, sizeof place, INI);
    int l = 40, t = 40, r = 440, b = 300, show = 1;
    // The fifth number is optional. "10 10 5 50" has its right edge left of its left edge and is
    // refused; all four values are then reset, since sscanf may have filled some of them.
    if (std::sscanf(place, "%d %d %d %d %d", &l, &t, &r, &b, &show) < 4 || r <= l || b <= t) {
        l = 40, t = 40, r = 440, b = 300;
    }
    // The profile holds edges while CreateWindow takes a size: the defaults 40, 40, 440, 300 make
    // a window 400 wide and 260 high.
    s.window = CreateWindow(CLASS_NAME, "Program Manager", WS_OVERLAPPEDWINDOW, l, t, r - l, b - t, nullptr,
                            nullptr, nullptr, nullptr);
    return s.window;
}

} // namespace kv::progman
