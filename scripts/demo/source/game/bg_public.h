/*
===========================================================================
Tarnwick demo sample source.

This file belongs to the small sample game source that comes with Tarnwick's
demo. It stands in for a header of the game's published source, which opens
with a licence comment of about this length, so that the demo shows how New
Mod finds the game version define below such a comment.

The sample may be copied, changed and passed on freely, in whole or in part,
with or without this notice. It comes without any warranty: it is not the
game's source and it does not build a game; it only gives Tarnwick's
commands something to work on.

New Mod can stamp the mod's name into the version string defined in this
header. It looks only at the line that defines the version; a comment that
names the version, like this one, is left as it is, and so is any longer
name that merely contains it.

Compile QVM builds the sample with the game's own toolchain, lcc and q3asm,
which the demo does not include: without them the build says so and stops.
To build a real mod, install the game's published source and its toolchain,
and let setup find them.
===========================================================================
*/
//
// definitions shared by the server and client modules

#define	GAME_VERSION		"baseq3-1"

#define	CS_MUSIC			2
#define	CS_GAME_VERSION		20

typedef struct {
	vec3_t	origin;
	vec3_t	velocity;
} playerState_t;

void BG_EvaluateState( playerState_t *ps, int time );
