// Ids of the dialog templates of the Win32 view tests.
#pragma once

#define IDD_T_FORM 700
#define IDD_T_SMALL 701
#define IDD_T_PAINT 702

#define IDC_T_EDIT 2001
#define IDC_T_COMBO_LIST 2002
#define IDC_T_COMBO_EDIT 2003
#define IDC_T_COMBO_KEEP 2004
#define IDC_T_LIST 2005
#define IDC_T_CHECK 2006
#define IDC_T_LISTVIEW 2007
#define IDC_T_HOTKEY 2008
#define IDC_T_IP 2009
#define IDC_T_DATE 2010
#define IDC_T_SAFE 2011
#define IDC_T_BUTTON 2012
#define IDC_T_ITEMS 2013
#define IDC_T_LINK 2014
#define IDC_T_CHECK2 2015
