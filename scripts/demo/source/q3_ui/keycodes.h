// Tarnwick demo sample: the keys the base game's menus know.
#define K_TAB		9
#define K_ENTER		13
#define K_ESCAPE	27
