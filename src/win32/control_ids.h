// The ids of the windows' controls and of the program's resources, shared by
// the windows, the resource script and the tests that drive the windows.
#pragma once

// Resources.
#define IDI_PCHDUPES 1
#define IDR_LOGO_JPEG 101
// The dialogs' templates.
#define IDD_FOLDER_PROMPT 201
#define IDD_MARK_RULES 202
#define IDD_IMPORT 203

// The main window's window class; the About box's; the Results window's.
// The dialogs it asks with are the system's dialog class.
#define PCHDUPES_MAIN_CLASS L"PchdupesMainWindow"
#define PCHDUPES_ABOUT_CLASS L"PchdupesAboutBox"
#define PCHDUPES_RESULTS_CLASS L"PchdupesResultsWindow"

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
#define IDC_IMPORT 1016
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

// The Results window.
#define IDC_RESULTS_TABS 3000
#define IDC_RESULTS_MODE 3001
#define IDC_RESULTS_PATH_FILTER_LABEL 3002
#define IDC_RESULTS_PATH_FILTER 3003
#define IDC_RESULTS_SHOWN 3004
#define IDC_RESULTS_LIST 3005
#define IDC_RESULTS_COMPARE 3006
#define IDC_RESULTS_MARK_BY_RULE 3010
#define IDC_RESULTS_CLEAR_MARKS 3011
#define IDC_RESULTS_MOVE_TO_TRASH 3012
#define IDC_RESULTS_MOVE_TO_FOLDER 3013
#define IDC_RESULTS_UNDO 3014
#define IDC_RESULTS_STOP 3015
#define IDC_RESULTS_PROGRESS 3016
#define IDC_RESULTS_OPEN 3017
#define IDC_RESULTS_SHOW_IN_EXPLORER 3018
#define IDC_RESULTS_COPY_PATH 3019
#define IDC_RESULTS_CLOSE 3020
#define IDC_RESULTS_ERRORS_LABEL 3021
#define IDC_RESULTS_ERRORS 3022
#define IDC_RESULTS_UNREADABLE_LABEL 3023
#define IDC_RESULTS_UNREADABLE 3024
#define IDC_RESULTS_TOTALS 3025
#define IDC_RESULTS_REPORTS 3026
#define IDC_RESULTS_STATUS 3027
#define IDC_RESULTS_OPEN_REPORTS 3028
// The list's columns, left to right, as app::ResultColumn has them.
#define RESULTS_COLUMN_PATCH 0
#define RESULTS_COLUMN_FOLDER 1
#define RESULTS_COLUMN_KEEP 2
#define RESULTS_COLUMN_SIZE 3
#define RESULTS_COLUMN_MODIFIED 4
#define RESULTS_COLUMN_CONTENT 5
// "In out.txt", or on the Similar tab the distance to the group's first patch.
#define RESULTS_COLUMN_REPORT 6

// "Move to folder ...": the folder typed or picked; OK and Cancel are IDOK
// and IDCANCEL.
#define IDC_FOLDER_PROMPT_EDIT 3100
#define IDC_FOLDER_PROMPT_BROWSE 3101

// "Mark by rule ...": a box per keep rule (base + the rule's place in the
// list), the protected folders one a line, whether groups with none of the
// compared sections are marked too, and the folders only below which
// patches may be marked, one a line.
#define IDC_MARK_RULE_BASE 3200
#define IDC_MARK_PROTECTED 3210
#define IDC_MARK_INCLUDE_EMPTY 3211
#define IDC_MARK_ONLY_UNDER 3212
#define IDC_MARK_RULE_UP 3213
#define IDC_MARK_RULE_DOWN 3214

// "Import a pack ...": the pack, the library and the folder inside it with
// their buttons, Check with its progress and Stop, the list of the pack's
// patches, the counts, the comparison, the status line, Copy and Undo;
// Close is IDCANCEL.
#define IDC_IMPORT_PACK 3300
#define IDC_IMPORT_PACK_FOLDER 3301
#define IDC_IMPORT_PACK_ARCHIVE 3302
#define IDC_IMPORT_LIBRARY 3303
#define IDC_IMPORT_LIBRARY_BROWSE 3304
#define IDC_IMPORT_FOLDER 3305
#define IDC_IMPORT_CHECK 3306
#define IDC_IMPORT_COMPARING 3307
#define IDC_IMPORT_PROGRESS 3308
#define IDC_IMPORT_STOP 3309
#define IDC_IMPORT_LIST 3310
#define IDC_IMPORT_COUNTS 3311
#define IDC_IMPORT_COMPARE 3312
#define IDC_IMPORT_STATUS 3313
#define IDC_IMPORT_COPY 3314
#define IDC_IMPORT_UNDO 3315
// The import list's columns, left to right.
#define IMPORT_COLUMN_PATCH 0
#define IMPORT_COLUMN_KIND 1
#define IMPORT_COLUMN_NAMES 2
#define IMPORT_COLUMN_DETAIL 3
