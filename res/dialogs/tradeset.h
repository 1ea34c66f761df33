// Resource numbers of the trade settings dialog (207) and of the one-line input box its step editor
// asks click coordinates with. The numbers name the dialog for the other windows and the tests, so
// they never change.
#pragma once

#define IDD_TRADESET 207
#define IDD_INPUTBOX 260

#define IDC_TRADE_TITLE 1258
#define IDC_TRADE_BUY_LIST 1148
#define IDC_TRADE_SELL_LIST 1149
#define IDC_TRADE_COPY_TO_SELL 1291
#define IDC_TRADE_COPY_TO_BUY 1292
#define IDC_TRADE_CLEAR 1218
#define IDC_TRADE_AFTER 1264
#define IDC_TRADE_RETURN 1263
#define IDC_TRADE_LOAD 1220
#define IDC_TRADE_SAVE 1219
#define IDC_TRADE_NOTE_BACKUP 1112
#define IDC_TRADE_NOTE_HOW 1371
#define IDC_TRADE_NOTE_PRESETS 1372
#define IDC_TRADE_NOTE_CAUTION 1373

// The preset buttons, in the order of the ready-made sets.
#define IDC_TRADE_PRESET1 1216
#define IDC_TRADE_PRESET2 1215
#define IDC_TRADE_PRESET3 1221
#define IDC_TRADE_PRESET4 1217
#define IDC_TRADE_PRESET5 1222
#define IDC_TRADE_PRESET6 1223
#define IDC_TRADE_PRESET7 1224
#define IDC_TRADE_PRESET8 1225
#define IDC_TRADE_PRESET9 1226
#define IDC_TRADE_PRESET10 1227
#define IDC_TRADE_PRESET11 1228
#define IDC_TRADE_PRESET12 1229
#define IDC_TRADE_PRESET13 1230

#define IDC_INPUTBOX_PROMPT 1001
#define IDC_INPUTBOX_TEXT 1002
