// Tarnwick demo sample: the base game's menu module, which a mod started on
// the base game runs. It shares the engine interface of ui.
#include "../game/q_shared.h"
#include "../ui/ui_public.h"
#include "keycodes.h"

typedef struct {
	int		realtime;
	int		menusp;
} uiStatic_t;

extern uiStatic_t uis;

void UI_Init( void );
void UI_MainMenu( void );
