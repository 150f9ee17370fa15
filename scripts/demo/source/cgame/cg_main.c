// Tarnwick demo sample: the client module's entry point.
#include "cg_local.h"

cg_t cg;

int vmMain( int command, int arg0, int arg1, int arg2, int arg3, int arg4, int arg5, int arg6,
		int arg7, int arg8, int arg9, int arg10, int arg11 ) {
	if ( command == CG_INIT ) {
		CG_Init( arg0, arg1, arg2 );
		return 0;
	}
	// Any command other than CG_INIT lands here, CG_SHUTDOWN included, and raises the count by
	// one; CG_Init sets it back to zero.
	cg.clientFrame++;
	return 0;
}

void CG_Init( int serverMessageNum, int serverCommandSequence, int clientNum ) {
	cg.clientFrame = 0;
	trap_Print( "CG_Init: demo client module\n" );
}
