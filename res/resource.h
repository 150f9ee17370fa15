// Resource and control ids of Tarnwick, all in one place.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_TARNWICK_DIALOG 102
#define IDD_SETUP 129
#define IDD_SETUP2 130
#define IDD_CREATE_MOD 132
#define IDD_REPLACE_FILE 133
#define IDD_ADD_FILE 134
#define IDD_SETTINGS 135
#define IDD_ADD_MOD 136
#define IDD_PACKAGE_MOD 140
#define IDD_PACKAGE_BUILD 141
#define IDD_PLAY_SETTINGS 145

// Icon, menu and strings.
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 131
#define IDS_ABOUTBOX 101
#define IDP_SOCKETS_INIT_FAILED 103

// The system-menu command of the About box: a multiple of 16 below 0xF000.
#define IDM_ABOUTBOX 0x0010

// Controls of the main dialog.
#define IDC_COMPILE_QVM 1008
#define IDC_REMOVE_MOD 1009
#define IDC_PLAY_MOD 1010
#define IDC_NEW_MOD 1012
#define IDC_ADD_FILE 1013
#define IDC_PROJECT_LIST 1014

// Menu commands of the main dialog.
#define ID_FILE_EXIT 32772
#define ID_VIEW_SETTINGS 32773
#define ID_FILE_ADD_MOD 32774
#define ID_FILE_PACKAGE_MOD 32780
#define ID_FILE_PLAY_SETTINGS 32790
#define ID_FILE_DEBUG_MOD 32791

// Controls of the setup pages and the settings view.
#define IDC_BROWSE_GAME 1000
#define IDC_GAME_DIR 1001
#define IDC_BROWSE_SOURCE 1002
#define IDC_SOURCE_DIR 1003
#define IDC_VCVARS_PATH 1005
#define IDC_BROWSE_VCVARS 1006

// Controls of Create New Mod; Add Mod uses the name, directory and browse
// ids too.
#define IDC_MOD_NAME 1015
#define IDC_MOD_DIRECTORY 1016
#define IDC_CREATE_OK 1017
#define IDC_ALTER_VERSION 1019
#define IDC_BROWSE_DIRECTORY 3

// Controls of Replace File.
#define IDC_REPLACE_YES 1008
#define IDC_REPLACE_NO 1009
#define IDC_REPLACE_YES_TO_ALL 1010
#define IDC_REPLACE_PROMPT 1018

// Controls of Add File to Project.
#define IDC_ADD_FILE_OK 1020
#define IDC_FILE_PATH 1021
#define IDC_BROWSE_FILE 1022
#define IDC_SUB_GAME 1023
#define IDC_SUB_CGAME 1024
#define IDC_SUB_UI 1025

// Controls of Package Mod.
#define IDC_PACKAGE_VERSION 1040
#define IDC_PACKAGE_TITLE 1041
#define IDC_PACKAGE_FOLDER 1042
#define IDC_PACKAGE_BROWSE 1043

// Controls of the build window of Package Mod.
#define IDC_BUILD_DOING 1044
#define IDC_BUILD_LAST 1045
// Controls of Play Settings.
#define IDC_PLAY_MAP 1060
#define IDC_PLAY_GAMETYPE 1061
#define IDC_PLAY_BOTS 1062
#define IDC_PLAY_SKILL 1063
#define IDC_PLAY_MORE 1064

// Private message that starts the start-up sequence: WM_APP + 1, in the
// application's own range. (WM_USER + 1 is the dialog manager's
// DM_SETDEFID, which other programs may send to any dialog.)
#define UM_STARTUP 0x8001
