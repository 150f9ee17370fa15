/*
===========================================================================
Tarnwick demo sample source.

This file belongs to the small sample game source that comes with Tarnwick's
demo. It stands in for a header of the game's published source, which opens
with a licence comment of about this length, so that the demo shows how New
Mod finds the game version define below such a comment.

The sample may be copied, changed and passed on freely, in whole or in part,
with or without this notice. It comes without any warranty: it is not the
game's source and it does not build a game; it only gives Tarnwick's
commands something to work on.

New Mod can stamp the mod's name into the version string defined in this
header. It looks only at the line that defines the version; a comment that
names the version, like this one, is left as it is, and so is any longer
name that merely contains it.

Compile QVM builds the sample with the game's own toolchain, lcc and q3asm,
which the demo does not include: without them the build says so and stops.
To build a real mod, install the game's published source and its toolchain,
and let setup find them.
===========================================================================
*/
//
// the server module's own definitions
#include "q_shared.h"
#include "bg_public.h"

#define	GAMEVERSION	"baseq3"

typedef struct {
	int		framenum;
	int		time;
} level_locals_t;

extern level_locals_t level;

// what the engine asks of the module (vmMain's command)
typedef enum {
	GAME_INIT,			// ( int levelTime, int randomSeed, int restart );
	GAME_SHUTDOWN,		// ( int restart );
	GAME_CLIENT_CONNECT,
	GAME_CLIENT_BEGIN,
	GAME_CLIENT_USERINFO_CHANGED,
	GAME_CLIENT_DISCONNECT,
	GAME_CLIENT_COMMAND,
	GAME_CLIENT_THINK,
	GAME_RUN_FRAME		// ( int levelTime );
} gameExport_t;

// what the module asks of the engine (the system calls)
typedef enum {
	G_PRINT,			// ( const char *string );
	G_ERROR,			// ( const char *string );
	G_MILLISECONDS		// ( void );
} gameImport_t;

void G_InitGame( int levelTime, int randomSeed, int restart );
void G_RunFrame( int levelTime );

void trap_Print( const char *text );
void trap_Error( const char *text );
int trap_Milliseconds( void );
