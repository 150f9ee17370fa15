// Tarnwick demo sample: system calls for a native build. A bytecode build
// uses g_syscalls.asm instead.
#include "g_local.h"

#ifdef Q3_VM
#error "Do not use in VM build"
#endif

static intptr_t (QDECL *syscall)( intptr_t arg, ... ) = (intptr_t (QDECL *)( intptr_t, ... ))-1;

// The engine gives the module its system-call function first of all.
void dllEntry( intptr_t (QDECL *syscallptr)( intptr_t arg, ... ) ) {
	syscall = syscallptr;
}

void trap_Print( const char *text ) {
	syscall( G_PRINT, text );
}

void trap_Error( const char *text ) {
	syscall( G_ERROR, text );
}

int trap_Milliseconds( void ) {
	return (int)syscall( G_MILLISECONDS );
}
