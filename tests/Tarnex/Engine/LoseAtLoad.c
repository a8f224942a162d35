/* A library that loses one kilobyte when it is loaded, as the desktop's D-Bus library leaves its
   connection's memory behind at every exit. The leak check of the game program's sanitizer build
   preloads it under that library's name and under a name of its own (GameEntryTest.cpp). */
#include <stdlib.h>
#include <string.h>

static char* volatile s_lost;

__attribute__((constructor)) static void LoseOneKilobyte(void)
{
    s_lost = malloc(1024);
    if (s_lost)
        memset(s_lost, 1, 1024);
    /* The only pointer to it goes: the block can no longer be reached. */
    s_lost = NULL;
}
