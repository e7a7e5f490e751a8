// The ids of the windows' controls and of the program's resources, shared by
// the windows, the resource script and the tests that drive the windows.
#pragma once

// Resources.
#define IDI_PCHDUPES 1
#define IDR_LOGO_JPEG 101

// The main window's window class; the About box's.
#define PCHDUPES_MAIN_CLASS L"PchdupesMainWindow"
#define PCHDUPES_ABOUT_CLASS L"PchdupesAboutBox"

// The main window.
#define IDC_LABEL_ROOT 1000
#define IDC_EDIT_START_PATH 1001
#define IDC_BROWSE 1002
#define IDC_RECURSIVE 1003
#define IDC_FAST 1004
#define IDC_GROUP_FILTER 1005
#define IDC_LABEL_STATUS 1006
#define IDC_LABEL_FIRST 1007
#define IDC_LABEL_SECOND 1008
#define IDC_DO_IT 1009
#define IDC_ABOUT 1010
#define IDC_EXIT 1011
#define IDC_RESULTS 1012
#define IDC_PROGRESS 1013
#define IDC_SIMILAR 1014
#define IDC_SIMILAR_LINES 1015
// The column headings; a column's All and None: base + column (1 to 3).
#define IDC_HEADING_BASE 1020
#define IDC_ALL_BASE 1030
#define IDC_NONE_BASE 1040
// A section box: base + the slot it stands for (0 to 15).
#define IDC_SECTION_BASE 1100

// The About box: a caption label and a value label per key, base + key
// index (0 to 11).
#define IDC_ABOUT_CAPTION_BASE 2000
#define IDC_ABOUT_VALUE_BASE 2100
#define IDC_ABOUT_LOGO 2200
