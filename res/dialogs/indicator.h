// Resource number and control ids of the indicator parameter dialog. The number names the dialog
// for the other windows and the tests, and the edit ids are those of the portable edit table
// (analysis/IndicatorForm.h), so none of them ever changes.
#pragma once

#define IDD_INDICATOR 231

#define IDC_IND_DEFAULTS 3

// Averages M1 M2 M3, MACD SHORT LONG MID, KDJ N M1 M2, BOLL N.
#define IDC_IND_MA1 1367
#define IDC_IND_MA2 1368
#define IDC_IND_MA3 1369
#define IDC_IND_MACD_SHORT 1360
#define IDC_IND_MACD_LONG 1361
#define IDC_IND_MACD_MID 1362
#define IDC_IND_KDJ_N 1363
#define IDC_IND_KDJ_M1 1364
#define IDC_IND_KDJ_M2 1365
#define IDC_IND_BOLL_N 1366

// The volume average row: part of the form, hidden and unused.
#define IDC_IND_VOL1 1370
#define IDC_IND_VOL2 1371
#define IDC_IND_VOL3 1372
