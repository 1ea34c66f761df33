// Resource numbers of the quote list window (195) and its column dialog (218). The numbers name
// the form files and the option ids are the keys kept in them, so they never change.
#pragma once

#define IDD_HQLIST 195
#define IDD_COLUMNSET 218

// Quote list window (195).
#define IDC_HQLIST_FOLLOW_FIRST 1295
#define IDC_HQLIST_FOLLOW_WARNING 1296
#define IDC_HQLIST_SEPARATE_WARN 1297
#define IDC_HQLIST_TICKED_FIRST 1298
#define IDC_HQLIST_COLUMNS 1322
#define IDC_HQLIST_LIST 1323
#define IDC_HQLIST_VISIBILITY 1324
#define IDC_HQLIST_UNTICKED 1325
#define IDC_HQLIST_HIDE_AT_EDGE 1326
#define IDC_HQLIST_SORT 1327

// Column dialog (218).
#define IDC_COLUMNSET_UP 4
#define IDC_COLUMNSET_DOWN 5
#define IDC_COLUMNSET_LIST 1350
#define IDC_COLUMNSET_HINT 1351
