// Resource numbers of the hot key dialog (185); they name its form file ini\185.frm and its keys.
#pragma once

#define IDD_HOTKEY 185
#define IDC_HOTKEY_BOSS 1156
#define IDC_HOTKEY_QUOTES 1158
#define IDC_HOTKEY_WARNINGS 1159
#define IDC_HOTKEY_HIDE_TRAY 1369
#define IDC_HOTKEY_NOTE 1112
