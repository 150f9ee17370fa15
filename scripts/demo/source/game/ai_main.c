// Tarnwick demo sample: the bots include the menu definitions from the ui
// directory, by a path relative to this file.
#include "g_local.h"
#include "../../ui/menudef.h"

int BotAIStartFrame( int time ) {
	return time > 0 ? ITEM_TYPE_TEXT : 0;
}
