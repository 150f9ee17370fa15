// Tarnwick demo sample: system calls for a native build. A bytecode build
// uses cg_syscalls.asm instead.
#include "cg_local.h"

#ifdef Q3_VM
#error "Do not use in VM build"
#endif
