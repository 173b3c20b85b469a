// Linux: the X server's autorepeat delay, from the display the program's
// window opens on (DISPLAY), asked on a connection of our own.
#include "key_repeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

double keyRepeatDelaySeconds() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return kDefaultKeyRepeatDelaySeconds;
    unsigned int delay = 0, interval = 0;
    // The XKB extension keeps the delay; a server without it says none.
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    const bool said = XkbQueryExtension(display, &opcode, &event, &error, &major, &minor) &&
                      XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval) && delay > 0;
    XCloseDisplay(display);
    return said ? delay / 1000.0 : kDefaultKeyRepeatDelaySeconds;
}
