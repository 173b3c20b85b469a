// Windows: the keyboard delay of the Control Panel, 0 to 3 for a quarter of
// a second to one second.
#include "key_repeat.h"

#include <windows.h>

double keyRepeatDelaySeconds() {
    int setting = 0;
    if (!::SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &setting, 0) || setting < 0 || setting > 3) {
        return kDefaultKeyRepeatDelaySeconds;
    }
    return 0.25 * (setting + 1);
}
