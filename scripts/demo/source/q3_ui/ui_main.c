// Tarnwick demo sample: the base game's menu module's entry point.
#include "ui_local.h"

uiStatic_t uis;

int vmMain( int command, int arg0, int arg1, int arg2 ) {
	if ( command == UI_GETAPIVERSION ) {
		return UI_API_VERSION;
	}
	if ( command == UI_REFRESH ) {
		uis.realtime = arg0;
	}
	return arg1 + arg2;
}
