// A dialog of the tests' own, for exercising the dialog layer.
#pragma once

#define IDD_TEST_DIALOG 900
#define IDC_TEST_TEXT 901
#define IDC_TEST_CHECK 902
#define IDC_TEST_LIST 903
#define IDC_TEST_THROW_FILE 904
#define IDC_TEST_THROW_OTHER 905
#define IDC_TEST_STATIC 906
