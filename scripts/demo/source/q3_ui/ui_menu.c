// Tarnwick demo sample: the base game's main menu.
#include "ui_local.h"

void UI_MainMenu( void ) {
	uis.menusp = 1;
}

int UI_MainMenuKey( int key ) {
	return key == K_ESCAPE ? 0 : key;
}
