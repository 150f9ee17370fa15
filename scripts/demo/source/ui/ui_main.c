// Tarnwick demo sample: the menu module's entry point.
#include "ui_local.h"

uiInfo_t uiInfo;

int vmMain( int command, int arg0, int arg1, int arg2, int arg3, int arg4, int arg5, int arg6,
		int arg7, int arg8, int arg9, int arg10, int arg11 ) {
	switch ( command ) {
	case UI_GETAPIVERSION:
		return UI_API_VERSION;
	case UI_INIT:
		trap_Print( "UI_Init: demo Team Arena menu module\n" );
		return 0;
	case UI_REFRESH:
		uiInfo.realTime = arg0;
		// The value 1 comes from menudef.h, reached through ui_local.h and ui_shared.h, so this
		// file compiles only where that header is found.
		return ITEM_TYPE_BUTTON;
	}
	return 0;
}
