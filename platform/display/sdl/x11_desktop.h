// What the SDL back-end asks of an X display beyond SDL: dialog hints, stacking without a window
// manager, input grabs that outlast a focus change, and host windows destroyed from outside.
// Every call does nothing (false) when the window is not on X11.
#pragma once
#include <SDL.h>

namespace kv::display::x11 {

// The X window id of an SDL window; 0 when not on X11.
unsigned long window_id(SDL_Window* w);
// Marks `w` transient for `owner` and typed a dialog; before it is first shown.
void make_dialog(SDL_Window* w, SDL_Window* owner);
// True when a window manager runs on the window's screen (it then stacks and focuses).
bool window_manager_present(SDL_Window* w);
// Raises the window without asking anyone to activate it.
void raise_only(SDL_Window* w);
// Keyboard and pointer grab of the window, the pointer confined to it; false when X refused.
bool grab(SDL_Window* w);
void ungrab(SDL_Window* w);
// Asks X to report the destruction of our windows, and survives errors about windows that are gone.
void watch_destruction();
// The X window an SDL system event says was destroyed; 0 for any other event.
unsigned long destroyed_window(const SDL_Event& e);

} // namespace kv::display::x11
