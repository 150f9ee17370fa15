// Tarnwick demo sample: the menu module's entry point.
#include "ui_local.h"

uiInfo_t uiInfo;

int vmMain( int command, int arg0, int arg1, int arg2 ) {
	uiInfo.realTime = arg0;
	return command == ITEM_TYPE_BUTTON ? arg1 : arg2;
}
