// Tarnwick demo sample: the server module's own definitions.
// New Mod stamps the mod's name into GAMEVERSION when asked.
#include "q_shared.h"
#include "bg_public.h"

#define	GAMEVERSION	"baseq3"

typedef struct {
	int		framenum;
	int		time;
} level_locals_t;

extern level_locals_t level;

void G_RunFrame( int levelTime );
