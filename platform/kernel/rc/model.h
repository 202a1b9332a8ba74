// What a script describes, as the parser builds it and the writer turns it into tables.
#pragma once
#include "source.h"

#include <map>
#include <string>
#include <vector>

namespace kv::rc {

// A resource's name: a number or an upper-case name.
struct Name {
    bool is_number = true;
    int id = 0;
    std::string name;
    // "#12" for a number: one key space for both, as FindResource sees them.
    std::string key() const { return is_number ? "#" + std::to_string(id) : name; }
};

struct Control {
    std::string cls, text;
    int id = -1;
    unsigned long style = 0, ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    unsigned long style = 0, ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption, cls, menu, font;
    int font_size = 0;
    std::vector<Control> controls; // in script order, which is the Tab order
};

struct MenuItem {
    std::string text;
    int id = 0;
    int flags = 0; // the MF_ bits
    std::vector<MenuItem> children;
};

struct Accel {
    int flags = 0, key = 0, cmd = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// The RT_ numbers the tables carry.
enum class ResourceType { Bitmap = 2, Icon = 3, Menu = 4, Dialog = 5, Accelerators = 9 };

struct Resource {
    ResourceType type = ResourceType::Dialog;
    Name name;
    Where where;
    // The one of these that the type says.
    Dialog dialog;
    std::vector<MenuItem> menu;
    std::vector<Accel> accels;
    Image image;
};

struct StringEntry {
    std::string text; // code page 1252
    Where where;
};

struct Script {
    std::map<int, StringEntry> strings; // by id, so the table comes out sorted
    std::vector<Resource> resources;    // in script order
};

} // namespace kv::rc
