// Tarnwick demo sample: the server module's entry point.
#include "g_local.h"

level_locals_t level;

int vmMain( int command, int arg0, int arg1, int arg2 ) {
	if ( command == 1 ) {
		G_RunFrame( arg0 );
	}
	return 0;
}

void G_RunFrame( int levelTime ) {
	level.framenum++;
	level.time = levelTime;
}
