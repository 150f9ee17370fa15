// Tarnwick demo sample: menu item types, shared with the server's bots.
#define ITEM_TYPE_TEXT		0
#define ITEM_TYPE_BUTTON	1
