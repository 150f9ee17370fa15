// Tarnwick demo sample: the base game's menu module's entry point.
#include "ui_local.h"

uiStatic_t uis;

int vmMain( int command, int arg0, int arg1, int arg2, int arg3, int arg4, int arg5, int arg6,
		int arg7, int arg8, int arg9, int arg10, int arg11 ) {
	switch ( command ) {
	case UI_GETAPIVERSION:
		return UI_API_VERSION;
	case UI_INIT:
		UI_Init();
		return 0;
	case UI_REFRESH:
		uis.realtime = arg0;
		return 0;
	}
	return 0;
}

void UI_Init( void ) {
	uis.menusp = 0;
	trap_Print( "UI_Init: demo menu module\n" );
}
