/* A server module whose start goes wrong, for the stand-in game's tests: it
   registers a setting, prints what the engine answers, asks a call that the
   stand-in does not know, then stops with an error. */
#include <stdint.h>

typedef struct {
    int handle;
    int modificationCount;
    float value;
    int integer;
    char string[256];
} vmCvar_t;

static intptr_t (*syscall_)(intptr_t, ...);

__declspec(dllexport) void dllEntry(intptr_t (*syscallptr)(intptr_t, ...)) {
    syscall_ = syscallptr;
}

__declspec(dllexport) intptr_t vmMain(int command, int arg0, int arg1, int arg2) {
    static vmCvar_t gametype;
    char game[64];
    (void)arg0;
    (void)arg1;
    (void)arg2;
    if (command != 0) return 0; /* GAME_INIT */
    syscall_(3, &gametype, "g_gametype", "4", 0);      /* G_CVAR_REGISTER */
    syscall_(7, "fs_game", game, (intptr_t)sizeof game); /* G_CVAR_VARIABLE_STRING_BUFFER */
    syscall_(0, "broken module: g_gametype ");           /* G_PRINT */
    syscall_(0, gametype.string);
    syscall_(0, ", fs_game ");
    syscall_(0, game);
    syscall_(0, "\n");
    syscall_(42); /* G_ENTITY_CONTACT, unknown to the stand-in */
    syscall_(1, "broken on purpose"); /* G_ERROR: no return */
    syscall_(0, "broken module: after its error\n");
    return 0;
}
