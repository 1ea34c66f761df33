// Resource numbers of the client. Dialog templates keep the numbers by which the form files are
// named (ini\<number>.frm), so they never change; each dialog's control ids live beside its
// template in res/dialogs/.
#pragma once

// Icons: the window icon, then the tray icon and its three flash pictures.
#define IDI_MAIN 158
#define IDI_TRAY 188
#define IDI_TRAY_SELL 189
#define IDI_TRAY_BUY 190
#define IDI_TRAY_WARN 223

// The four faces of every skinned push button.
#define IDB_BUTTON_NORMAL 218
#define IDB_BUTTON_HOVER 219
#define IDB_BUTTON_PRESSED 220
#define IDB_BUTTON_DEFAULT 221
