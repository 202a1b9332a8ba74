// The window layer's view of the compiled resources: dialog templates, images, icons.
#include "user/user_internal.h"
#include "win/resources.h"
#include <string>

namespace kv::user {

// Turns compiled resource tables into the plain structures the window layer works with. A dialog
// lookup copies the table entry and its controls into a DialogTemplateT, while the bitmap and icon
// lookups share image_pixels, which repacks byte pixels into 32-bit words. A lookup that finds
// nothing returns false. resource_key gives a name one string form: ordinal 12 becomes "#12", and
// a text name is upper-cased.
std::string resource_key(LPCSTR name) {
    if (!name) return "";
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return upper_ansi(name);
}

bool find_dialog_template(HINSTANCE inst, LPCSTR name, DialogTemplateT& out) {
    const RcDialog* d = RcFindDialog(inst, name);
    if (!d) return false;
    // Start from an empty template, so items left in a reused object do not mix with the new ones.
    out = DialogTemplateT{};
    out.style = d->style;
    out.x = d->x;
    out.y = d->y;
    out.cx = d->cx;
    out.cy = d->cy;
    out.caption = d->caption ? d->caption : "";
    out.cls = d->className ? d->className : "";
    out.menu = d->menu ? d->menu : "";
    out.font = d->fontName ? d->fontName : "";
    out.point_size = d->fontPointSize;
    (void)d->exStyle;
    for (int i = 0; i < d->controlCount; ++i) {
        const RcControl& c = d->controls[i];
        DialogItemT it;
        // A control without a class name becomes a STATIC.
        it.cls = c.className ? c.className : "STATIC";
        it.text = c.text ? c.text : "";
        it.id = c.id;
        it.style = c.style;
        it.x = c.x;
        it.y = c.y;
        it.cx = c.cx;
        it.cy = c.cy;
        out.items.push_back(std::move(it));
    }
    return true;
}

static bool image_pixels(const RcImage* im, int& w, int& h, std::vector<std::uint32_t>& argb) {
    // On failure w, h and argb keep their old values.
    if (!im || im->width <= 0 || im->height <= 0 || !im->rgba) return false;
    w = im->width;
    h = im->height;
    argb.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < argb.size(); ++i) {
        const BYTE* p = im->rgba + i * 4;
        // Source bytes are in R, G, B, A order; 1, 2, 3, 255 become 0xFF010203.
        argb[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                  static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

bool find_bitmap_pixels(HINSTANCE inst, LPCSTR name, int& w, int& h, std::vector<std::uint32_t>& argb) {
    return image_pixels(RcFindBitmap(inst, name), w, h, argb);
}

bool find_icon_pixels(HINSTANCE inst, LPCSTR name, int& w, int& h, std::vector<std::uint32_t>& argb) {
    return image_pixels(RcFindIcon(inst, name), w, h, argb);
}

} // namespace kv::user
