// Resource numbers of the keyboard wizard (197).
#pragma once

#define IDD_WIZARD 197
#define IDC_WIZARD_TEXT 1207
#define IDC_WIZARD_LIST 1148
