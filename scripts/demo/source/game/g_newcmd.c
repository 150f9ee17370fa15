// Tarnwick demo sample: a file that is not in the build lists yet. In a mod,
// Add File puts it into the build: choose game\g_newcmd.c and tick Game.
#include "g_local.h"

int G_NewCommand( int arg ) {
	return level.framenum + arg;
}
