// Add File: a source file joins the build of a mod's subprojects.
#include "app/TarnwickDlg.h"

void CTarnwickDlg::OnAddFile() {}
