#pragma once
// How long the desktop lets a key be held before it repeats it. A program
// that repeats sooner than the desktop does turns a short hold of Ctrl+V
// into two pastes.

// The desktop's repeat delay in seconds where it says one (X11's autorepeat
// delay; Windows' keyboard delay setting), else half a second.
double keyRepeatDelaySeconds();

// The delay used where the desktop says none.
constexpr double kDefaultKeyRepeatDelaySeconds = 0.5;
