// Tarnwick demo sample: the server module's entry point.
#include "g_local.h"

level_locals_t level;

// The engine's one way into the module. A library of the machine returns a
// pointer-sized value, as the engine reads it.
intptr_t vmMain( int command, int arg0, int arg1, int arg2, int arg3, int arg4, int arg5, int arg6,
		int arg7, int arg8, int arg9, int arg10, int arg11 ) {
	switch ( command ) {
	case GAME_INIT:
		G_InitGame( arg0, arg1, arg2 );
		return 0;
	case GAME_RUN_FRAME:
		G_RunFrame( arg0 );
		return 0;
	}
	return 0;
}

void G_InitGame( int levelTime, int randomSeed, int restart ) {
	level.framenum = 0;
	level.time = levelTime;
	trap_Print( "G_InitGame: demo server module\n" );
}

void G_RunFrame( int levelTime ) {
	level.framenum++;
	level.time = levelTime;
}
