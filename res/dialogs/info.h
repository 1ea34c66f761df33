// Resource numbers of the warrant information window (226).
#pragma once

#define IDD_WARRANT_INFO 226
#define IDC_INFO_LIST 1301
