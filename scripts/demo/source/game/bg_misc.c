// Tarnwick demo sample: code that the server and the client modules share.
#include "q_shared.h"
#include "bg_public.h"

void BG_EvaluateState( playerState_t *ps, int time ) {
	ps->origin[0] += ps->velocity[0] * time * 0.001f;
}
