// Tarnwick demo sample: system calls for a native build. A bytecode build
// uses cg_syscalls.asm instead.
#include "cg_local.h"

#ifdef Q3_VM
#error "Do not use in VM build"
#endif

static intptr_t (QDECL *syscall)( intptr_t arg, ... ) = (intptr_t (QDECL *)( intptr_t, ... ))-1;

void dllEntry( intptr_t (QDECL *syscallptr)( intptr_t arg, ... ) ) {
	syscall = syscallptr;
}

void trap_Print( const char *text ) {
	syscall( CG_PRINT, text );
}

void trap_Error( const char *text ) {
	syscall( CG_ERROR, text );
}
