// The settings view: the stored directories, shown and never changed.
#include "app/TarnwickDlg.h"

void CTarnwickDlg::OnSettings() {}
