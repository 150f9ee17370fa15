// Tarnwick demo sample: what Team Arena's menus share. The menu item types
// come from the ui folder beside the source folder, where the published
// source keeps them, by a path relative to this file.
#include "../../ui/menudef.h"
