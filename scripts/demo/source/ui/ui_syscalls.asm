code

equ trap_Print -1
equ trap_Error -2
