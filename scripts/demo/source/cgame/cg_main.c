// Tarnwick demo sample: the client module's entry point.
#include "cg_local.h"

cg_t cg;

int vmMain( int command, int arg0, int arg1, int arg2 ) {
	cg.clientFrame++;
	return command + arg0 + arg1 + arg2;
}
