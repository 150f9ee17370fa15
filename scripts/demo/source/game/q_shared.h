// Tarnwick demo sample: a few small files laid out like the Quake III Arena
// game source, enough to walk through setup, New Mod, Add File and Compile
// QVM. None of this is the game's code.
#ifndef Q_SHARED_H
#define Q_SHARED_H

typedef float vec_t;
typedef vec_t vec3_t[3];
typedef enum { qfalse, qtrue } qboolean;

#define Q3_VERSION "Q3 demo sample"

// The engine's calls pass pointers through integers: as wide as a pointer
// in a library of the machine, an int in the bytecode.
#if defined( _WIN64 )
typedef long long intptr_t;
#else
typedef int intptr_t;
#endif

#ifdef WIN32
#define QDECL __cdecl
#else
#define QDECL
#endif

#endif
