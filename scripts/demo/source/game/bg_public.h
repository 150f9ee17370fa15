// Tarnwick demo sample: definitions shared by the server and client modules.
// New Mod stamps the mod's name into GAME_VERSION when asked.

#define	GAME_VERSION		"baseq3-1"

#define	CS_MUSIC			2
#define	CS_GAME_VERSION		20

typedef struct {
	vec3_t	origin;
	vec3_t	velocity;
} playerState_t;

void BG_EvaluateState( playerState_t *ps, int time );
