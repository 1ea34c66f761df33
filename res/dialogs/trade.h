// Resource numbers of the trade panel (198), the position correction dialog (227) and the trade
// details window (228). The numbers
// name their form files (ini\198.frm) and the keys in them, so they never change.
#pragma once

#define IDD_TRADE_PANEL 198
#define IDD_POSITION 227
#define IDD_DEALS 228

// Trade panel: the order.
#define IDC_TP_CODE 1208
#define IDC_TP_PRICE 1210
#define IDC_TP_PRICE_SPIN 1270
#define IDC_TP_BUY_DEFAULT 1209
#define IDC_TP_SELL_DEFAULT 1327
#define IDC_TP_OWN_SIDE 1374
#define IDC_TP_FOLLOW 1364
#define IDC_TP_QUANTITY 1212
#define IDC_TP_QUANTITY_SPIN 1269
#define IDC_TP_RECORD 3
#define IDC_TP_AMOUNT 1318
// Trade panel: the capital (buy face).
#define IDC_TP_CAPITAL_LABEL 1281
#define IDC_TP_CAPITAL 1204
#define IDC_TP_SHARE_LABEL 1279
#define IDC_TP_SHARE 1255
// Trade panel: the strategy sell (buy face).
#define IDC_TP_STRATEGY_HEAD 1306
#define IDC_TP_STOP_LOSS 1307
#define IDC_TP_STOP_LOSS_VALUE 1308
#define IDC_TP_STOP_LOSS_UNIT 1314
#define IDC_TP_TAKE_PROFIT 1309
#define IDC_TP_TAKE_PROFIT_VALUE 1310
#define IDC_TP_TAKE_PROFIT_UNIT 1315
#define IDC_TP_FALL_BACK 1311
#define IDC_TP_FALL_BACK_VALUE 1312
#define IDC_TP_FALL_BACK_UNIT 1316
#define IDC_TP_EXIT_SIGNAL 1313
#define IDC_TP_SETTINGS 1215

// Position correction.
#define IDC_POS_CODE 1208
#define IDC_POS_PRICE 1210
#define IDC_POS_PRICE_SPIN 1270
#define IDC_POS_QUANTITY 1212
#define IDC_POS_QUANTITY_SPIN 1269
#define IDC_POS_STRATEGY 1254
#define IDC_POS_PENDING 1336
#define IDC_POS_FILLED 1337

// Trade details.
#define IDC_DEALS_LIST 1337
#define IDC_DEALS_DATE 1352
#define IDC_DEALS_EXPORT 1353
