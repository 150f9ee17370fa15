// The start-up sequence: the root key, the directories and the project list.
#include "app/TarnwickDlg.h"

LRESULT CTarnwickDlg::OnStartup(WPARAM, LPARAM) { return 0; }
