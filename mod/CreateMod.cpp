// New Mod: a new project made from the selected one.
#include "app/TarnwickDlg.h"

void CTarnwickDlg::OnCreateMod() {}
