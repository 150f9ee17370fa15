// Tarnwick demo sample: the client module's own definitions.
#include "../game/q_shared.h"
#include "../game/bg_public.h"

typedef struct {
	int		clientFrame;
} cg_t;

extern cg_t cg;

// what the engine asks of the module (vmMain's command)
typedef enum {
	CG_INIT,			// ( int serverMessageNum, int serverCommandSequence, int clientNum );
	CG_SHUTDOWN			// ( void );
} cgameExport_t;

// what the module asks of the engine (the system calls)
typedef enum {
	CG_PRINT,			// ( const char *string );
	CG_ERROR			// ( const char *string );
} cgameImport_t;

void CG_Init( int serverMessageNum, int serverCommandSequence, int clientNum );

void trap_Print( const char *text );
void trap_Error( const char *text );
