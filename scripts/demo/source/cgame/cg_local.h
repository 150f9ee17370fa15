// Tarnwick demo sample: the client module's own definitions.
#include "../game/q_shared.h"
#include "../game/bg_public.h"

typedef struct {
	int		clientFrame;
} cg_t;

extern cg_t cg;
