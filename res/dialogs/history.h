// Resource numbers of the upgrade history window (165); they name its form file ini\165.frm.
#pragma once

#define IDD_HISTORY 165
#define IDC_HISTORY_TEXT 1103
#define IDC_HISTORY_EVERY_START 1104
#define IDC_HISTORY_ON_NEWS 1105
