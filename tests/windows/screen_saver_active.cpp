// Prints 1 or 0: whether the running session takes the screen saver as active
// (SPI_GETSCREENSAVEACTIVE), which may differ from the registry's value when a
// program changed one without the other. Exit code 1 when the query fails.
#include <windows.h>

#include <cstdio>

int main() {
    BOOL active = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return 1;
    std::printf("%d\n", active ? 1 : 0);
    return 0;
}
