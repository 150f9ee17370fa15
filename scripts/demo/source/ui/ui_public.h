// Tarnwick demo sample: the interface of the menu modules to the engine,
// shared by Team Arena's menus here and the base game's in q3_ui.
#define UI_API_VERSION	6

typedef enum {
	UI_GETAPIVERSION = 0,
	UI_INIT,
	UI_SHUTDOWN,
	UI_REFRESH
} uiExport_t;

// what a menu module asks of the engine (the system calls)
typedef enum {
	UI_ERROR,			// ( const char *string );
	UI_PRINT			// ( const char *string );
} uiImport_t;

void trap_Print( const char *text );
void trap_Error( const char *text );
