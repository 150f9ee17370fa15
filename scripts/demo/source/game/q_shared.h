// Tarnwick demo sample: a few small files laid out like the Quake III Arena
// game source, enough to walk through setup, New Mod, Add File and Compile
// QVM. None of this is the game's code.
#ifndef Q_SHARED_H
#define Q_SHARED_H

typedef float vec_t;
typedef vec_t vec3_t[3];
typedef enum { qfalse, qtrue } qboolean;

#define Q3_VERSION "Q3 demo sample"

#endif
