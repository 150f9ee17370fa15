// Compile QVM and Play Mod: the project's build driver and the launcher.
#include "app/TarnwickDlg.h"

void CTarnwickDlg::OnCompileQvm() {}
void CTarnwickDlg::OnPlayMod() {}
