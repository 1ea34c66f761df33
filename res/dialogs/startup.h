// Resource numbers of the start-up dialogs (login, progress, update, station selection, network
// settings) and the string table. The numbers name the form files and are what the other windows
// and the tests look for, so they never change.
#pragma once

#define IDD_LOGIN 146
#define IDD_PROGRESS 147
#define IDD_UPDATE 148
#define IDD_SITE 209
#define IDD_NETSET 234

// Shared by several dialogs.
#define IDC_PICTURE 1067
#define IDC_BULLETIN 1189
#define IDC_STATUS_LINK 1112

// Login (146).
#define IDC_LOGIN_NETSET 3
#define IDC_LOGIN_PASSWORD 1059
#define IDC_LOGIN_FORGOT 1130
#define IDC_LOGIN_ACCOUNT 1131
#define IDC_LOGIN_AUTO 1254
#define IDC_LOGIN_REMEMBERED 1255
#define IDC_LOGIN_SKIP 1274
#define IDC_LOGIN_NOTICE 1275

// Progress (147).
#define IDC_PROGRESS_BAR 1065
#define IDC_PROGRESS_TEXT 1066

// Update window (148).
#define IDC_UPDATE_TEXT 1401
#define IDC_UPDATE_LINE0 1402
#define IDC_UPDATE_NUMBER 1407
#define IDC_UPDATE_REQUIRED 1408

// Station selection (209).
#define IDC_SITE_LIST 1272
#define IDC_SITE_LAST 1356

// Network settings (234).
#define IDC_NET_SERVER 1376
#define IDC_NET_NOPROXY 1377
#define IDC_NET_SOCKS5 1378
#define IDC_NET_HOST 1379
#define IDC_NET_PORT 1380
#define IDC_NET_USER 1381
#define IDC_NET_PASSWORD 1382

// String table.
#define IDS_CONNECTING 11
#define IDS_CHECKING_VERSION 12
#define IDS_FETCHING_RUNTIME 13
#define IDS_READING_WARRANTS 20
