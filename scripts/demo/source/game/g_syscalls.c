// Tarnwick demo sample: system calls for a native build. A bytecode build
// uses g_syscalls.asm instead.
#include "g_local.h"

#ifdef Q3_VM
#error "Do not use in VM build"
#endif

void trap_Print( const char *text ) {
	(void)text;
}
