// Ids of the gallery dialog, a test program that shows the window classes of the user-interface
// foundation together (not shipped).
#pragma once

#define IDD_GALLERY 900
#define IDC_G_TITLE 1001
#define IDC_G_LINK 1002
#define IDC_G_READ 1003
#define IDC_G_LIST 1004
#define IDC_G_PASSWORD 1005
#define IDC_G_OWN_READ 1006
#define IDC_G_REMEMBER 1007
#define IDC_G_GDI 1008
#define IDC_G_GDI_COUNT 1009
#define IDC_G_LINK_CLICKS 1010
