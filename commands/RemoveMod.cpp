// Remove Mod: a project leaves the list; its files stay on disk.
#include "app/TarnwickDlg.h"

void CTarnwickDlg::OnRemoveMod() {}
