// Tarnwick demo sample: the menu module's own definitions.
#include "../game/q_shared.h"
#include "ui_public.h"
#include "ui_shared.h"

typedef struct {
	int		realTime;
} uiInfo_t;

extern uiInfo_t uiInfo;
